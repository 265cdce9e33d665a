// The learning schedule of one run: Gibbs sampling until the posterior stops
// improving, then clean-up, program resampling, hill climbing, a final
// clean-up and the exploration of smaller program counts. The best model
// seen is kept in a preallocated copy; the working model is the chain. The
// copies between them follow the edits the moves made (copyModelEdits).
#include "learning/schedule.h"

#include <chrono>

#include "common/settings.h"
#include "model/cleanup.h"
#include "model/edits.h"
#include "report/report.h"
#include "sampler/clubbing.h"
#include "sampler/exact_score.h"
#include "sampler/program_moves.h"
#include "sampler/site_moves.h"
#include "sampler/width_moves.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The state one learnModel call carries between its phases.
struct Schedule {
  const FASTA &X;
  modelStruct &eModel;
  modelStruct &best;
  std::FILE *fp1;  // posterior trace or null
  std::FILE *fp2;  // progress file or null
  const structForAllConstants &allCons;
  runWorkspace &run;
  bool progress;   // writes to the progress file
  double current = 0;
  double bestSoFar = 0;
  int initW = 0;

  double posteriorOf(const modelStruct &model) const {
    run.stats.posteriorEvaluations++;
    return scoreModel(X, model, allCons, run.exact, run.posterior);
  }

  double score() const { return posteriorOf(eModel); }

  // Sweeps of the program-only phases: twice the iteration budget, which
  // does not fit an int for the largest budgets -i accepts.
  long long programSweeps() const { return 2LL * allCons.iter; }

  // Re-scores the working model after a move that changed it and keeps it
  // when strictly better. Returns true when it became the best.
  bool scoreMove() {
    current = score();
    if (current > bestSoFar) {
      copyModelEdits(eModel, best);
      bestSoFar = current;
      return true;
    }
    return false;
  }

  // A site move of motif k in sequence i followed by its bookkeeping; the
  // step shared by the sampling phase and the extra site sweeps.
  bool siteMove(int k, int i) {
    int changed = samplezAO(X, eModel, k, i, 1.0, allCons, run);
    resetEmptyMotifWidth(X, eModel, k, allCons);
    if (changed != 1) return false;
    if (eModel.totMotifs[i] == 0) clubNonMotifsSeq(X, eModel, i, allCons, run);
    return scoreMove();
  }

  // With --exact, every motif goes whose removal raises the score: the site
  // moves change one site at a time and never take a whole motif out,
  // however much better the model scores without it. The working model is
  // the scratch; the caller restarts it from the best model.
  void dropUnpaidMotifs() {
    double score = posteriorOf(best);
    for (bool dropped = true; dropped;) {
      dropped = false;
      for (int k = 0; k < best.numOfMotifs; k++) {
        if (isEmptyMotif(best.motifs[k], allCons)) continue;
        justCopyModel(best, eModel);
        emptyMotif(X, eModel, k, initW, allCons);
        const double without = posteriorOf(eModel);
        if (without > score) {
          justCopyModel(eModel, best);
          score = without;
          dropped = true;
        }
      }
    }
  }

  void cleanBest() {
    cleanUp(X, best, initW, allCons);
    if (allCons.exact == 1) dropUnpaidMotifs();
    clubNonMotifsTogether(X, best, allCons);
    removeSmallProgsCompletely(X, best, allCons.minseqs, allCons, run.seeds);
    if (allCons.entropy == 1) removeMotifsWithLowEntropy(X, best, allCons, fp2);
  }

  // A program move of sequence i; true when it changed the membership.
  bool programMove(int i) {
    return sampleI(X, eModel, i, allCons, run) == 1;
  }

  // The working model restarts from the best one, whose score becomes the
  // reference even when clean-up lowered it.
  void restartFromBest() {
    copyModelEdits(best, eModel);
    current = score();
    bestSoFar = current;
  }

  void samplingPhase();
  void extraSiteSweeps();
  void programResampling();
  void hillClimbing();
  void finalCleanUp();
  void programCountExploration(modelStruct &best1);
  void seededMotifOffer(const seededMotif &seeded);
};

void Schedule::samplingPhase() {
  double tempForPrinting = bestSoFar;
  int noimprovement = 0;
  int iter = 0;
  while (iter < allCons.iter && noimprovement <= allCons.improve) {
    run.publish(runStatus::kSampling, iter);
    if (fp1) std::fprintf(fp1, "%d %lf\n", iter, current);
    if (iter % 10 == 0) {
      // A width move shifts or refreshes every site of its motif.
      for (int k = 0; k < eModel.numOfMotifs; k++) {
        const int left = sampleLeftEnd(X, eModel, k, allCons, run.seeds);
        if (left == 1 && scoreMove()) noimprovement = 0;
        resetEmptyMotifWidth(X, eModel, k, allCons);
        const int right = sampleRightEnd(X, eModel, k, allCons, run.seeds);
        if (right == 1 && scoreMove()) noimprovement = 0;
        resetEmptyMotifWidth(X, eModel, k, allCons);
      }
      clubNonMotifs(X, eModel, allCons, run);
    }
    for (int i = 0; i < eModel.numOfSequences; i++) {
      for (int k = 0; k < eModel.numOfMotifs; k++)
        if (siteMove(k, i)) noimprovement = 0;
      if (programMove(i) && scoreMove()) noimprovement = 0;
    }
    iter++;
    if (bestSoFar > tempForPrinting) {
      if (progress) {
        std::fprintf(fp2, "\nIter %d: Current posterior %lf, best %lf\n", iter, current,
                     bestSoFar);
        std::fprintf(fp2, "\n");
        printv(best, fp2, allCons);
        printAllConsensus(best, fp2, allCons);
        std::fflush(fp2);
      }
      tempForPrinting = bestSoFar;
      noimprovement = 0;
    } else {
      noimprovement++;
    }
    if (progress) std::fprintf(fp2, " (%d: %lf: %d); ", iter, current, noimprovement);
  }
  run.stats.phases[0].sweeps = iter;
}

void Schedule::extraSiteSweeps() {
  cleanBest();
  restartFromBest();
  for (int t = 0; t < allCons.improve; t++) {
    run.publish(runStatus::kSiteSweeps, t);
    for (int i = 0; i < eModel.numOfSequences; i++)
      for (int k = 0; k < eModel.numOfMotifs; k++) siteMove(k, i);
  }
}

void Schedule::programResampling() {
  restartFromBest();
  // Fresh memberships over all slots; they replace the best model only if
  // they come to score higher.
  drawPrograms(X, eModel, eModel.numOfRegProgs, allCons, run.seeds);
  current = score();
  if (fp2) std::fflush(fp2);
  for (long long t = 0; t < programSweeps(); t++) {
    run.publish(runStatus::kPrograms, t);
    if (fp1) std::fprintf(fp1, "%lld %lf\n", t, current);
    for (int i = 0; i < eModel.numOfSequences; i++)
      if (programMove(i)) scoreMove();
  }
  if (allCons.entropy == 1) removeMotifsWithLowEntropy(X, best, allCons, fp2);
}

void Schedule::hillClimbing() {
  bestSoFar = posteriorOf(best);
  copyModelEdits(best, eModel);
  // change: whether the last move of the sweep that changed the model was
  // kept; a sweep is repeated only then.
  int change = 1;
  if (progress) std::fprintf(fp2, "hill climbing: \n");
  // Accepts a greedy move that raised the posterior, otherwise undoes it.
  auto greedyStep = [&]() {
    clubNonMotifsTogether(X, eModel, allCons);
    current = score();
    if (current > bestSoFar) {
      bestSoFar = current;
      copyModelEdits(eModel, best);
      if (progress) std::fprintf(fp2, "%lf ", current);
      change = 1;
      return true;
    }
    change = 0;
    copyModelEdits(best, eModel);
    return false;
  };
  while (change == 1) {
    run.stats.phases[3].sweeps++;
    run.publish(runStatus::kClimbing, run.stats.phases[3].sweeps);
    change = 0;
    for (int i = 0; i < eModel.numOfSequences; i++) {
      for (int k = 0; k < eModel.numOfMotifs; k++)
        if (pickBestz(X, eModel, k, i, allCons, run) == 1) greedyStep();
      if (pickBestI(X, eModel, i, allCons) == 1) greedyStep();
    }
    for (int k = 0; k < eModel.numOfMotifs; k++) {
      // A rejected left trim leaves this motif's right end for the next sweep.
      if (trimLeftEnd(X, eModel, k, allCons) == 1 && !greedyStep()) continue;
      if (trimRightEnd(X, eModel, k, allCons) == 1) greedyStep();
    }
    if (fp1) std::fprintf(fp1, "0 %lf\n", current);
  }
}

void Schedule::finalCleanUp() {
  run.publish(runStatus::kCleaning, 0);
  if (progress)
    std::fprintf(fp2, "Best before cleaning: %lf\n", posteriorOf(best));
  cleanBest();
  restartFromBest();
}

void Schedule::programCountExploration(modelStruct &best1) {
  const int inits = eModel.numOfRegProgs;
  // From here on eModel is the chain of best1, and best is copied whole.
  for (int newi = 1; newi <= inits; newi++) {
    justCopyModel(best, eModel);
    justCopyModel(best, best1);
    double bestSoFar1 = score();
    drawPrograms(X, eModel, newi, allCons, run.seeds);
    current = score();
    if (progress) {
      std::fprintf(fp2,
                   "*****************************posterior after randomizing for %d programs: "
                   "%lf\n",
                   newi, current);
      std::fflush(fp2);
    }
    // A single program is only reported.
    if (newi == 1) continue;
    run.stats.phases[4].sweeps += programSweeps();
    for (long long t = 0; t < programSweeps(); t++) {
      run.publish(runStatus::kExploring, t);
      if (fp1) std::fprintf(fp1, "%lld %lf\n", t, current);
      for (int i = 0; i < eModel.numOfSequences; i++) {
        if (sampleIlimitedProgs(X, eModel, i, newi, allCons, run) != 1) continue;
        current = score();
        if (current > bestSoFar1) {
          copyModelEdits(eModel, best1);
          bestSoFar1 = current;
        }
      }
    }
    removeSmallProgsCompletely(X, best1, allCons.minseqs, allCons, run.seeds);
    clubNonMotifsTogether(X, best1, allCons);
    current = posteriorOf(best1);
    if (current > bestSoFar) {
      justCopyModel(best1, best);
      bestSoFar = current;
    }
  }
}

// The best model with the seeded motif in a free slot replaces it when it
// scores higher.
void Schedule::seededMotifOffer(const seededMotif &seeded) {
  copyModelEdits(best, eModel);
  if (!placeSeededMotif(X, eModel, seeded, allCons)) return;
  const double with = score();
  if (with > posteriorOf(best)) {
    copyModelEdits(eModel, best);
    bestSoFar = with;
  }
}

}  // namespace

modelStruct learnModel(const FASTA &X, modelStruct &eModel, std::FILE *fp1, std::FILE *fp2,
                       const structForAllConstants &allCons, runWorkspace &run,
                       const std::vector<seededMotif> *seeded) {
  const auto start = std::chrono::steady_clock::now();
  run.stats = LearnStats();
  run.reserve(X, eModel);
  run.exact.prepare(X, allCons);
  modelStruct best = makeACopyOfModel(eModel);
  modelStruct best1 = makeACopyOfModel(eModel);
  Schedule s{X, eModel, best, fp1, fp2, allCons, run, allCons.verbose > 0 && fp2 != nullptr};
  s.initW = eModel.motifs.empty() ? allCons.initw : eModel.motifs[0].w;

  if (s.progress) {
    printv(eModel, fp2, allCons);
    printAllMotifs(eModel, fp2, allCons);
    printAllConsensus(eModel, fp2, allCons);
  }
  s.bestSoFar = s.score();
  s.current = s.bestSoFar;
  if (fp1) std::fprintf(fp1, "-1 %lf\n", s.bestSoFar);

  LearnStats::phase *phases = run.stats.phases;
  auto timed = [](LearnStats::phase &phase, auto body) {
    const auto phaseStart = std::chrono::steady_clock::now();
    body();
    phase.seconds = secondsSince(phaseStart);
  };
  timed(phases[0], [&] { s.samplingPhase(); });
  timed(phases[1], [&] { s.extraSiteSweeps(); });
  phases[1].sweeps = allCons.improve;
  timed(phases[2], [&] { s.programResampling(); });
  phases[2].sweeps = s.programSweeps();
  timed(phases[3], [&] { s.hillClimbing(); });
  s.finalCleanUp();
  timed(phases[4], [&] { s.programCountExploration(best1); });
  if (seeded != nullptr)
    for (const seededMotif &motif : *seeded) s.seededMotifOffer(motif);
  run.stats.totalSeconds = secondsSince(start);
  return best;
}
