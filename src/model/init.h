// Random initialisation of a run's starting model.
#pragma once

#include "common/random.h"
#include "model/model.h"

struct structForAllConstants;

modelStruct initializeRandomModel(const FASTA &X, const structForAllConstants &allCons,
                                  seedWord &seeds);
// Random programs over all slots; sets I and gammaCounts only.
void initializeRandomI(modelStruct &eModel, const structForAllConstants &allCons,
                       seedWord &seeds);
// Random programs over the first `number` slots; sets I and gammaCounts only.
void initializeRandomIspecial(modelStruct &eModel, const structForAllConstants &allCons,
                              seedWord &seeds, int number);
void initializeRandomz(const FASTA &X, modelStruct &eModel,
                       const structForAllConstants &allCons, seedWord &seeds);
// A random usable start for motif mot in sequence seq (stored in z), or -1.
int pickAz(const FASTA &X, modelStruct &eModel, int seq, int mot, seedWord &seeds);
