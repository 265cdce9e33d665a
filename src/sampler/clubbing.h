// Gathering of motif-less sequences into empty programs.
#pragma once

#include "model/model.h"

struct structForAllConstants;

int clubNonMotifs(const FASTA &X, modelStruct &eModel, const structForAllConstants &allCons,
                  unsigned int &seeds);
int clubNonMotifsSeq(const FASTA &X, modelStruct &eModel, int seq,
                     const structForAllConstants &allCons, unsigned int &seeds);
int clubNonMotifsTogether(const FASTA &X, modelStruct &eModel,
                          const structForAllConstants &allCons);
