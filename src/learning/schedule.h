// The learning schedule of one run: six phases, the best model kept.
#pragma once

#include <cstdio>

#include "model/model.h"

struct structForAllConstants;

// fp1: the posterior trace or null; fp2: the progress file or null.
modelStruct learnModel(const FASTA &X, modelStruct &eModel, std::FILE *fp1, std::FILE *fp2,
                       const structForAllConstants &allCons, unsigned int &seeds);
