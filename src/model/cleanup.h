// Clean-up between learning phases and compaction into report order.
#pragma once

#include <cstdio>

#include "common/random.h"
#include "model/model.h"

struct structForAllConstants;

void resetEmptyMotifWidth(modelStruct &eModel, int mot, const structForAllConstants &allCons);
void cleanUp(modelStruct &eModel, int initW, const structForAllConstants &allCons);
int removeSmallProgsCompletely(modelStruct &eModel, int s, const structForAllConstants &allCons,
                               seedWord &seeds);
int numberOfCols(const modelStruct &eModel, int mot, double cutoff);
void removeMotifsWithLowEntropy(modelStruct &eModel, const structForAllConstants &allCons,
                                std::FILE *fp2);
// Rank table rows: (size, item at this rank, rank of this item).
void selectionSort(int (*array)[3], int n);
modelStruct cleanUpModel(const modelStruct &eModel, const structForAllConstants &allCons);
