// Width moves: growing and shrinking a motif one column at either end.
#pragma once

#include "common/random.h"
#include "model/model.h"

struct structForAllConstants;

// Draws extend, keep or shrink of motif mot's first (last) column in
// proportion to their weights; sites that cannot grow leave the motif.
// Returns 1 when the width changed.
int sampleLeftEnd(const FASTA &X, modelStruct &eModel, int mot,
                  const structForAllConstants &allCons, seedWord &seeds);
int sampleRightEnd(const FASTA &X, modelStruct &eModel, int mot,
                   const structForAllConstants &allCons, seedWord &seeds);
// The same, taking the option of largest weight.
int trimLeftEnd(const FASTA &X, modelStruct &eModel, int mot, const structForAllConstants &allCons);
int trimRightEnd(const FASTA &X, modelStruct &eModel, int mot, const structForAllConstants &allCons);
// The width changes the moves make, taken unconditionally: one column more
// (sites that cannot grow leave the motif) or one fewer (the motif must be
// wider than minW), at the first column when `left`, else at the last.
void extendMotifEnd(const FASTA &X, modelStruct &eModel, int mot,
                    const structForAllConstants &allCons, bool left);
void shrinkMotifEnd(const FASTA &X, modelStruct &eModel, int mot,
                    const structForAllConstants &allCons, bool left);
// Turns n log weights into positive weights; returns their sum.
double normalizeWeights(double *weights, int n);
