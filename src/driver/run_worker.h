// The run worker: the task record of a worker thread, the process-wide best
// run, and one run from seed to complete run directory.
#pragma once

#include <cfloat>
#include <mutex>
#include <string>
#include <vector>

#include "common/run_status.h"
#include "common/settings.h"
#include "driver/completion.h"
#include "learning/seeded_motif.h"
#include "search/known_enrichment.h"
#include "sequence/fasta.h"

// The best run of the whole analysis: the only data the workers write in
// common, under its own lock.
struct globalBestRecord {
  std::mutex lock;
  double best = -DBL_MAX;  // globalBest
  int bestRun = -100;      // globalBestRun; -100 until a run is recorded

  // Takes the run when its posterior is higher than the best, or equal to
  // it with a lower run number: the same best whatever the order in which
  // runs are offered (threads, parts, a resume). A posterior that is not a
  // number is never taken.
  void offer(double posterior, int run);
};

// The task of one worker thread: a range of runs and what they share.
struct threadStruct {
  int tStart = 0;      // first run of the task
  int tEnd = 0;        // one past the last run
  std::vector<int> runs;  // the runs of the task, in order (tStart first)
  std::string prefix;  // output prefix, ending in "/"
  std::string fastafile;  // the input as the scripts read it (scriptInput)
  const FASTA *X = nullptr;
  const structForAllConstants *allCons = nullptr;
  const std::vector<seededMotif> *seeded = nullptr;  // the analysis's seeded motifs
  const EnrichmentTable *enrichment = nullptr;  // the analysis's, written into each run
  globalBestRecord *globalBest = nullptr;
  analysisIdentity identity;  // recorded in each run's completion marker
  bool scripts = true;        // launch the post-processing scripts
  int scriptTimeout = 0;      // seconds each script may take; 0: no limit
  runStatus *status = nullptr;  // where the worker shows its run, or null
  double best = 0;     // best posterior of the task's finished runs
  int bestRun = 0;
};

// Performs run i of the task: its seed word (primary seed times i), its
// directory under the prefix, the learning, the report files, the task's and
// the global best, the script launches and, last, its completion marker.
void performRun(threadStruct &task, int i);
