// The runs: their division over worker threads, the best run of the analysis
// and the final move of it to bestSolution.
#include "driver/runs.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <pthread.h>

#include "common/fatal.h"
#include "driver/launch.h"
#include "driver/run_worker.h"
#include "model/model.h"
#include "report/motif_table.h"

std::vector<std::pair<int, int>> partitionRuns(int trials, int threads) {
  std::vector<std::pair<int, int>> ranges;
  int tasks = trials, threadCount = threads, tStart = 0;
  for (int p = 0; p < threads; p++) {
    int s = static_cast<int>(std::ceil(static_cast<double>(tasks) / threadCount));
    ranges.emplace_back(tStart, tStart + s);
    tStart += s;
    tasks -= s;
    threadCount--;
  }
  return ranges;
}

namespace {

// The body of a worker thread: performs runs tStart .. tEnd - 1.
void *forThreading(void *arguments) {
  threadStruct &task = *static_cast<threadStruct *>(arguments);
  for (int i = task.tStart; i < task.tEnd; i++) performRun(task, i);
  return nullptr;
}

}  // namespace

int runAll(const std::string &fastafile, const std::string &prefix, const FASTA &X,
           const structForAllConstants &allCons) {
  // Built only for its check that the program slots fit the motif slots.
  initializeNullModel(X, allCons);

  const int threads = allCons.threads;
  globalBestRecord globalBest;
  std::vector<threadStruct> tasks(threads);
  std::vector<pthread_t> handles(threads);
  std::vector<std::pair<int, int>> ranges = partitionRuns(allCons.trials, threads);
  for (int p = 0; p < threads; p++) {
    threadStruct &task = tasks[p];
    task.prefix = prefix;
    task.fastafile = fastafile;
    task.X = &X;
    task.allCons = &allCons;
    task.globalBest = &globalBest;
    task.tStart = ranges[p].first;
    task.tEnd = ranges[p].second;
    if (pthread_create(&handles[p], nullptr, forThreading, &task) != 0)
      fatalMessage(stderr, "Thread %d cannot be started.\n", p);
    std::fprintf(stdout, "Thread %d: %d to %d\n", p, task.tStart, task.tEnd);
  }
  for (int p = 0; p < threads; p++) {
    if (pthread_join(handles[p], nullptr) != 0)
      fatalMessage(stderr, "Thread %d cannot be joined.\n", p);
    std::fprintf(stdout, "In main: thread %d has completed\n", p);
    std::lock_guard<std::mutex> hold(globalBest.lock);
    std::fprintf(stdout, "globalbest is %lf at run %d\n", globalBest.best, globalBest.bestRun);
  }

  // Every worker has been joined: the record is ours alone now.
  if (globalBest.bestRun == -100)
    fatalMessage(stderr, "No run recorded a posterior; %s/bestSolution was not made.\n",
                 prefix.c_str());
  const std::string from = prefix + "/run" + std::to_string(globalBest.bestRun);
  const std::string to = prefix + "/bestSolution";
  if (std::rename(from.c_str(), to.c_str()) != 0)
    fatalMessage(stderr, "%s cannot be renamed to %s.\n", from.c_str(), to.c_str());
  // The exports and the page read the motif table, so they are made again.
  writeMotifTable(to, X, allCons, NullSearch{});
  launchBestSolutionScripts(to, allCons.basepath, fastafile);
  std::fprintf(stdout, "\nDone; exitting.\nOutput is in %s/bestSolution\n", prefix.c_str());
  return 0;
}
