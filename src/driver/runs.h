// The runs of an analysis: their division over threads, the best solution.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/settings.h"
#include "sequence/fasta.h"

// The run ranges [tStart, tEnd) of each thread: contiguous, the earlier
// threads taking the larger shares.
std::vector<std::pair<int, int>> partitionRuns(int trials, int threads);

// The second half of main: the runs over threads, the
// rename to bestSolution and the final message. Returns the exit status.
int runAll(const std::string &fastafile, const std::string &prefix, const FASTA &X,
           const structForAllConstants &allCons);
