// Program moves: Gibbs updates of a sequence's program and the greedy twin.
#pragma once

#include "model/model.h"
#include "sampler/workspace.h"

struct structForAllConstants;

// Draws sequence seq's program from the collapsed weights over all programs
// (its sites held fixed); returns 1 when the program changed.
int sampleI(const FASTA &X, modelStruct &eModel, int seq, const structForAllConstants &allCons,
            runWorkspace &run);
// The same with the candidates restricted to programs 0 .. regProgs - 1.
int sampleIlimitedProgs(const FASTA &X, modelStruct &eModel, int seq, int regProgs,
                        const structForAllConstants &allCons, runWorkspace &run);
// Moves sequence seq to the program of highest weight (ties to the lower
// number); returns 1 when the program changed.
int pickBestI(const FASTA &X, modelStruct &eModel, int seq, const structForAllConstants &allCons);
