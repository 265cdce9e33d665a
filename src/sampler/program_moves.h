// Program moves: Gibbs updates of a sequence's program and the greedy twin.
#pragma once

#include "model/model.h"
#include "sampler/workspace.h"

struct structForAllConstants;

int sampleI(const FASTA &X, modelStruct &eModel, int seq, runWorkspace &run);
int sampleIlimitedProgs(const FASTA &X, modelStruct &eModel, int seq, int regProgs,
                        runWorkspace &run);
int pickBestI(const FASTA &X, modelStruct &eModel, int seq, const structForAllConstants &allCons);
