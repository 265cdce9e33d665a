// Clean-up between learning phases and compaction into report order.
#pragma once

#include <cstdio>

#include "common/random.h"
#include "model/model.h"

struct structForAllConstants;

// A motif without sites wider than initw is narrowed back to initw (partZ
// recomputed); any other motif is left alone.
void resetEmptyMotifWidth(modelStruct &eModel, int mot, const structForAllConstants &allCons);
// Takes every site out of motif k and gives it width initW, its columns the
// pseudocount; the model stays consistent.
void emptyMotif(modelStruct &eModel, int k, int initW, const structForAllConstants &allCons);
// Empties every motif with sites but fewer than minsites of them and gives
// it width initW; the model stays consistent.
void cleanUp(modelStruct &eModel, int initW, const structForAllConstants &allCons);
// Dissolves the programs with fewer than s sequences: merged into one when
// together they hold at least s, else scattered at random over the programs
// large enough. Returns 0 when no program was that small, else 1.
int removeSmallProgsCompletely(modelStruct &eModel, int s, const structForAllConstants &allCons,
                               seedWord &seeds);
// The number of columns of motif mot carrying more than cutoff bits.
int numberOfCols(const modelStruct &eModel, int mot, double cutoff);
// Empties every motif with at most three columns above 1 bit (width back to
// initw), writing what it finds on the progress file fp2 when it is open.
void removeMotifsWithLowEntropy(modelStruct &eModel, const structForAllConstants &allCons,
                                std::FILE *fp2);
// Rank table rows: (size, item at this rank, rank of this item).
void selectionSort(int (*array)[3], int n);
// A new model equal in content, programs ordered by decreasing size and
// motifs by decreasing site count (empty ones last); eModel is unchanged.
modelStruct cleanUpModel(const modelStruct &eModel, const structForAllConstants &allCons);
