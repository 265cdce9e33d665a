// Gathering of motif-less sequences into empty programs.
#pragma once

#include "model/model.h"
#include "sampler/workspace.h"

struct structForAllConstants;

int clubNonMotifs(const FASTA &X, modelStruct &eModel, const structForAllConstants &allCons,
                  runWorkspace &run);
int clubNonMotifsSeq(const FASTA &X, modelStruct &eModel, int seq,
                     const structForAllConstants &allCons, runWorkspace &run);
int clubNonMotifsTogether(const FASTA &X, modelStruct &eModel,
                          const structForAllConstants &allCons);
