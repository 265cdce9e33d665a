// Program moves: Gibbs updates of a sequence's program and the greedy twin.
#pragma once

#include "model/model.h"

struct structForAllConstants;

int sampleI(const FASTA &X, modelStruct &eModel, int seq, unsigned int &seeds);
int sampleIlimitedProgs(const FASTA &X, modelStruct &eModel, int seq, int regProgs,
                        unsigned int &seeds);
int pickBestI(const FASTA &X, modelStruct &eModel, int seq, const structForAllConstants &allCons);
