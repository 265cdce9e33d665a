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
