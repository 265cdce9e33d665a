// Clean-up between learning phases and compaction into report order.
#pragma once

#include <cstdio>

#include "common/random.h"
#include "model/edits.h"
#include "model/model.h"

struct structForAllConstants;

// Empties every motif with sites but fewer than minsites of them and gives
// it width initW (emptyMotif).
void cleanUp(const FASTA &X, modelStruct &eModel, int initW, const structForAllConstants &allCons);
// Dissolves the programs with fewer than s sequences: merged into one when
// together they hold at least s, else scattered at random over the programs
// large enough. Returns 0 when no program was that small, else 1.
int removeSmallProgsCompletely(const FASTA &X, modelStruct &eModel, int s,
                               const structForAllConstants &allCons, seedWord &seeds);
// The number of columns of motif mot carrying more than cutoff bits.
int numberOfCols(const modelStruct &eModel, int mot, double cutoff);
// Empties every motif with at most three columns above 1 bit
// (emptyMotifRecountingPresence), writing what it finds on the progress file
// fp2 when it is open.
void removeMotifsWithLowEntropy(const FASTA &X, modelStruct &eModel,
                                const structForAllConstants &allCons, std::FILE *fp2);
// Rank table rows: (size, item at this rank, rank of this item).
void selectionSort(int (*array)[3], int n);
// A new model equal in content, programs ordered by decreasing size and
// motifs by decreasing site count (empty ones last); eModel is unchanged.
modelStruct cleanUpModel(const modelStruct &eModel, const structForAllConstants &allCons);
