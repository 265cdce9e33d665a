// The run worker: one run from its seed word to a complete run directory.
#include "driver/run_worker.h"

#include <cmath>
#include <cstdio>

#include "common/outfile.h"
#include "common/seeds.h"
#include "driver/interrupt.h"
#include "driver/launch.h"
#include "driver/progress.h"
#include "learning/discovery.h"
#include "learning/schedule.h"
#include "model/cleanup.h"
#include "model/consistency.h"
#include "model/init.h"
#include "model/model.h"
#include "report/enrichment_table.h"
#include "report/motif_table.h"
#include "report/report.h"
#include "report/site_files.h"
#include "sampler/evidence.h"
#include "sampler/exact_score.h"
#include "sampler/workspace.h"

void globalBestRecord::offer(double posterior, int run) {
  std::lock_guard<std::mutex> hold(lock);
  if (posterior > best || (posterior == best && run < bestRun)) {
    best = posterior;
    bestRun = run;
  }
}

void performRun(threadStruct &task, int i) {
  const FASTA &X = *task.X;
  const structForAllConstants &allCons = *task.allCons;
  runWorkspace run(runSeed(allCons.seed, i));

  run.status = task.status;
  if (run.status != nullptr) {
    run.publish(runStatus::kIdle, 0);
    run.status->run.store(i);
  }

  const std::string D = task.prefix + "/run" + std::to_string(i);
  printProgress("run %d, seed %d\n", i, static_cast<int>(run.seeds.word));
  // An existing directory is reported and used; a missing one makes the
  // first file below fail.
  if (!beginRun(i, D)) printProgress("run %d directory already there\n", i);

  modelStruct M = initializeRandomModel(X, allCons, run.seeds);

  const std::string likePath = D + "/posteriors.txt", progPath = D + "/progress.txt";
  const std::string infoPath = D + "/info.txt", pssmPath = D + "/pssm.txt";
  std::FILE *like = allCons.verbose == 2 ? openForWrite(likePath) : nullptr;
  std::FILE *prog = allCons.verbose > 0 ? openForWrite(progPath) : nullptr;
  std::FILE *info = openForWrite(infoPath);
  std::FILE *pssm = openForWrite(pssmPath);

  // The learned model lives only until it is compacted.
  static const std::vector<seededMotif> kNone;
  const modelStruct cleanedUp = cleanUpModel(
      allCons.evidence == 1
          ? discoverModel(X, M, like, prog, allCons, run, task.seeded ? *task.seeded : kNone)
          : learnModel(X, M, like, prog, allCons, run, task.seeded),
      allCons);
  checkConsistencyAndPrint(X, cleanedUp, "quitting at cleanedup", allCons);
  run.publish(runStatus::kWriting, 0);

  printinfo(X, cleanedUp, info, allCons);
  printv(cleanedUp, pssm, allCons);
  printAllMotifs(cleanedUp, pssm, allCons);
  printAllConsensus(cleanedUp, pssm, allCons);
  run.exact.prepare(X, allCons);
  double current = scoreModel(X, cleanedUp, allCons, run.exact);
  std::fprintf(pssm, "\nFull posterior for run %d is %lf\n", i, current);
  // The discovery schedule ranks its runs by their evidence.
  if (allCons.evidence == 1) {
    // With --likeliest-programs, the evidence of the programs as chosen
    // (see evidenceChooser::choosePrograms).
    current = std::isnan(run.stats.chosenProgramsEvidence)
                  ? modelEvidence(X, cleanedUp, allCons, run)
                  : run.stats.chosenProgramsEvidence;
    std::fprintf(pssm, "Evidence for run %d is %lf\n", i, current);
  }

  // A task best that is not a number would otherwise shut out every later
  // run of the task.
  if (i == task.tStart || current > task.best || std::isnan(task.best)) {
    task.best = current;
    task.bestRun = i;
  }
  task.globalBest->offer(task.best, task.bestRun);

  if (like != nullptr) closeChecked(like, likePath);
  closeChecked(pssm, pssmPath);
  closeChecked(info, infoPath);
  writeSiteFiles(D, X, cleanedUp, allCons);
  // Without the significance: the best run gets it at the end (best_table).
  writeMotifTable(D, describeMotifs(cleanedUp, allCons, installedCollections()));
  if (task.enrichment != nullptr) writeEnrichmentTable(D, *task.enrichment);

  if (task.scripts) launchScripts(D, allCons.basepath, task.fastafile, prog, task.scriptTimeout);
  if (prog != nullptr) closeChecked(prog, progPath);
  writeCompletion(D, {i, current, task.identity}, publishRun);
  if (run.status != nullptr) {
    run.status->run.store(-1);
    run.status->finished.fetch_add(1);
  }
}
