// Width moves: growing and shrinking a motif one column at either end.
#pragma once

#include "common/random.h"
#include "model/model.h"

struct structForAllConstants;

int sampleLeftEnd(const FASTA &X, modelStruct &eModel, int mot,
                  const structForAllConstants &allCons, seedWord &seeds);
int sampleRightEnd(const FASTA &X, modelStruct &eModel, int mot,
                   const structForAllConstants &allCons, seedWord &seeds);
int trimLeftEnd(const FASTA &X, modelStruct &eModel, int mot, const structForAllConstants &allCons);
int trimRightEnd(const FASTA &X, modelStruct &eModel, int mot, const structForAllConstants &allCons);
// Turns n log weights into positive weights; returns their sum.
double normalizeWeights(double *weights, int n);
