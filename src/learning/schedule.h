// The learning schedule of one run: six phases, the best model kept.
#pragma once

#include <cstdio>

#include "model/model.h"

struct structForAllConstants;

// fp1: the posterior trace or null; fp2: the progress file or null.
modelStruct learnModel(const FASTA &X, modelStruct &eModel, std::FILE *fp1, std::FILE *fp2,
                       const structForAllConstants &allCons, unsigned int &seeds);

// What the last learnModel call on this thread did, for benchmarks.
struct LearnStats {
  int samplingSweeps = 0;         // iterations of the sampling phase
  long posteriorEvaluations = 0;  // fullPosterior calls, all phases
  double samplingSeconds = 0;     // wall time of the sampling phase
  double totalSeconds = 0;        // wall time of the whole schedule
};
LearnStats lastLearnStats();
