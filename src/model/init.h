// Random initialisation of a run's starting model.
#pragma once

#include "common/random.h"
#include "model/model.h"

struct structForAllConstants;

// A run's starting model: random programs, then for each motif and sequence a
// site at a random usable start with probability zprob; consistent.
modelStruct initializeRandomModel(const FASTA &X, const structForAllConstants &allCons,
                                  seedWord &seeds);
// Random programs over all slots; sets I and gammaCounts only.
void initializeRandomI(modelStruct &eModel, const structForAllConstants &allCons,
                       seedWord &seeds);
// Random programs over the first `number` slots; sets I and gammaCounts only.
void initializeRandomIspecial(modelStruct &eModel, const structForAllConstants &allCons,
                              seedWord &seeds, int number);
// Random sites for every sequence and motif; keeps z, zDenom, totDenom,
// totMotifs and the presence counts, not the motif counts.
void initializeRandomz(const FASTA &X, modelStruct &eModel,
                       const structForAllConstants &allCons, seedWord &seeds);
// A random usable start for motif mot in sequence seq (stored in z), or -1.
int pickAz(const FASTA &X, modelStruct &eModel, int seq, int mot, seedWord &seeds);
