// The consistency checker: recounts every derived value and reports differences.
#pragma once

#include "model/model.h"

struct structForAllConstants;

// 1 when every check passes, else 0; prints one line per difference.
int checkConsistency(const FASTA &X, const modelStruct &eModel,
                     const structForAllConstants &allCons);

// Ends the process with errorString on stderr unless the model is consistent.
void checkConsistencyAndPrint(const FASTA &X, const modelStruct &eModel,
                              const char *errorString, const structForAllConstants &allCons);
