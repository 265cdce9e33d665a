// The runs: their division over worker threads, the best run of the analysis
// and the final move of it to bestSolution.
#include "driver/runs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <pthread.h>

#include "common/fatal.h"
#include "driver/best_table.h"
#include "driver/completion.h"
#include "driver/interrupt.h"
#include "driver/launch.h"
#include "driver/memory.h"
#include "driver/progress.h"
#include "driver/resume.h"
#include "driver/run_worker.h"
#include "driver/startup.h"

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

// The body of a worker thread: performs the runs of its task in order.
void *forThreading(void *arguments) {
  threadStruct &task = *static_cast<threadStruct *>(arguments);
  for (int i : task.runs) performRun(task, i);
  return nullptr;
}

bool contiguous(const std::vector<int> &runs) {
  return runs.back() - runs.front() + 1 == static_cast<int>(runs.size());
}

}  // namespace

void finishAnalysis(const std::string &prefix, double best, int bestRun, bool moved,
                    const std::function<void(const std::string &)> &made) {
  std::fprintf(stdout, "globalbest is %lf at run %d\n", best, bestRun);
  if (bestRun == -100)
    fatalMessage(stderr, "No run recorded a posterior; %s/bestSolution was not made.\n",
                 prefix.c_str());
  const std::string from = prefix + "/run" + std::to_string(bestRun);
  const std::string to = prefix + "/bestSolution";
  if (!moved && std::rename(from.c_str(), to.c_str()) != 0)
    fatalMessage(stderr, "%s cannot be renamed to %s.\n", from.c_str(), to.c_str());
  if (made) made(to);
  std::fprintf(stdout, "\nDone; exitting.\nOutput is in %s/bestSolution\n", prefix.c_str());
}

int runAll(const std::string &fastafile, const std::string &prefix, const FASTA &X,
           const structForAllConstants &allCons, const invocationPlan &plan,
           const std::vector<seededMotif> *searched) {
  const analysisIdentity identity = identityOf(X, fastafile, allCons);
  const int first = plan.rangeGiven ? plan.firstRun : 0;
  const int last = plan.rangeGiven ? plan.lastRun : allCons.trials - 1;
  globalBestRecord globalBest;
  std::vector<bool> done(allCons.trials, false);
  int movedRun = -1;  // the run a resume found as bestSolution
  if (plan.resume) {
    for (const keptRun &k : keepCompleteRuns(prefix, first, last, identity)) {
      globalBest.offer(k.record.posterior, k.record.run);
      done[k.record.run] = true;
      keepRun(k.record.run);
      if (k.name == "bestSolution") movedRun = k.record.run;
    }
  }
  std::vector<int> todo;
  for (int i = first; i <= last; i++)
    if (!done[i]) todo.push_back(i);
  beginRuns(plan.command);

  std::vector<seededMotif> seeded = searched != nullptr ? *searched
                                    : todo.empty()      ? std::vector<seededMotif>{}
                                                        : analysisSeededMotifs(X, allCons);
  // A property of the input alone: made once, the same in every run directory.
  const EnrichmentTable enrichment = todo.empty() ? EnrichmentTable{} : assessEnrichment(X, allCons);
  releaseFreedMemory();
  const int threads = std::min<int>(allCons.threads, static_cast<int>(todo.size()));
  std::vector<threadStruct> tasks(threads);
  std::vector<pthread_t> handles(threads);
  std::vector<std::pair<int, int>> ranges = partitionRuns(static_cast<int>(todo.size()), threads);
  liveProgress progress(static_cast<int>(todo.size()), threads, globalBest);
  for (int p = 0; p < threads; p++) {
    threadStruct &task = tasks[p];
    task.prefix = prefix;
    task.fastafile = scriptInput(fastafile, prefix);
    task.X = &X;
    task.allCons = &allCons;
    task.seeded = &seeded;
    task.enrichment = &enrichment;
    task.globalBest = &globalBest;
    task.identity = identity;
    task.scripts = plan.scripts;
    task.scriptTimeout = plan.scriptTimeout;
    task.status = progress.slot(p);
    task.runs.assign(todo.begin() + ranges[p].first, todo.begin() + ranges[p].second);
    task.tStart = task.runs.front();
    task.tEnd = task.runs.back() + 1;
    if (pthread_create(&handles[p], nullptr, forThreading, &task) != 0)
      fatalMessage(stderr, "Thread %d cannot be started.\n", p);
    if (contiguous(task.runs)) {
      printProgress("Thread %d: %d to %d\n", p, task.tStart, task.tEnd);
    } else {
      std::string list;
      for (int i : task.runs) list += " " + std::to_string(i);
      printProgress("Thread %d: runs%s\n", p, list.c_str());
    }
  }
  for (int p = 0; p < threads; p++) {
    if (pthread_join(handles[p], nullptr) != 0)
      fatalMessage(stderr, "Thread %d cannot be joined.\n", p);
    printProgress("In main: thread %d has completed\n", p);
    if (p == threads - 1) break;  // the last globalbest line comes with the end
    std::lock_guard<std::mutex> hold(globalBest.lock);
    printProgress("globalbest is %lf at run %d\n", globalBest.best, globalBest.bestRun);
  }
  progress.stop();
  releaseFreedMemory();  // the runs' models, before the best run's table

  // Every worker has been joined: the record is ours alone now. The best run
  // (of the analysis, or of this part) gets its table in full, unless it
  // already is bestSolution (then it has it).
  const int best = globalBest.bestRun;
  const bool tableMade = best >= 0 && movedRun != best;
  if (tableMade) {
    if (todo.empty() && searched == nullptr) seeded = analysisSeededMotifs(X, allCons);
    writeFullMotifTable(prefix + "/run" + std::to_string(best), X, allCons, seeded,
                        allCons.threads);
  }
  // The scripts that read the table see it complete; the page, made again
  // after the last run, shows the whole analysis (its wall time).
  const auto remakePages = [&](const std::string &D) {
    if (!plan.scripts) return;
    const std::string input = scriptInput(fastafile, prefix);
    if (tableMade)
      launchTableScripts(D, allCons.basepath, input, plan.scriptTimeout);
    else
      launchSummary(D, allCons.basepath, input, plan.scriptTimeout);
  };
  if (plan.rangeGiven) {
    if (best >= 0) remakePages(prefix + "/run" + std::to_string(best));
    std::fprintf(stdout, "globalbest is %lf at run %d\n", globalBest.best, globalBest.bestRun);
    std::fprintf(stdout, "\nDone; exitting.\nRuns %d to %d are in %s, a part to merge.\n", first,
                 last, prefix.c_str());
    return 0;
  }
  finishAnalysis(prefix, globalBest.best, globalBest.bestRun, movedRun == globalBest.bestRun,
                 remakePages);
  return 0;
}
