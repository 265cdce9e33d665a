// Gathering of motif-less sequences into empty programs.
#pragma once

#include "model/model.h"
#include "sampler/workspace.h"

struct structForAllConstants;

// Moves every sequence without a site to an empty program drawn for it;
// returns 1 when some program was empty, else 0.
int clubNonMotifs(const FASTA &X, modelStruct &eModel, const structForAllConstants &allCons,
                  runWorkspace &run);
// The same for sequence seq alone, which the caller knows has no site.
int clubNonMotifsSeq(const FASTA &X, modelStruct &eModel, int seq,
                     const structForAllConstants &allCons, runWorkspace &run);
// Moves every sequence without a site to the lowest-numbered empty program,
// without drawing; returns 1 when a sequence moved, else 0.
int clubNonMotifsTogether(const FASTA &X, modelStruct &eModel,
                          const structForAllConstants &allCons);
