// The runs: task records, their division over threads, the run worker, the
// best solution and the script launches.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "driver/settings.h"
#include "sequence/fasta.h"

struct threadStruct {
  int tStart = 0;      // first run of the task
  int tEnd = 0;        // one past the last run
  std::string prefix;  // output prefix, ending in "/"
  std::string fastafile;  // input file name as given, handed to the scripts
  const FASTA *X = nullptr;
  const structForAllConstants *allCons = nullptr;
  double best = 0;     // best posterior of the task's finished runs
  int bestRun = 0;
};

// The body of a worker thread: performs runs tStart .. tEnd - 1.
void *forThreading(void *arguments);

// The run ranges [tStart, tEnd) of each thread: contiguous, the earlier
// threads taking the larger shares.
std::vector<std::pair<int, int>> partitionRuns(int trials, int threads);

// The interpreter the Python scripts are launched with: python3 when it is
// on the search path, else python.
const char *pythonInterpreter();

// The second half of main: null-model check, the runs over threads, the
// rename to bestSolution and the final message. Returns the exit status.
int runAll(const std::string &fastafile, const std::string &prefix, const FASTA &X,
           const structForAllConstants &allCons);
