// The expectation-maximisation polish of each motif on the evidence over all
// positions, and the sites it places.
#include "learning/motif_polish.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/mathx.h"
#include "common/settings.h"
#include "model/edits.h"
#include "sampler/evidence.h"
#include "sampler/free_windows.h"
#include "sampler/window_cache.h"
#include "sampler/window_weights.h"
#include "search/alignment.h"
#include "search/motif_statistics.h"
#include "search/significance.h"

namespace {

constexpr double kMinusInf = -std::numeric_limits<double>::infinity();
// The expectation-maximisation stops once an iteration raises the data's log
// likelihood by less than this many nats, far below the differences by which
// the evidence ranks two models...
constexpr double kPolishTolerance = 1e-3;
// ... or after this many E-steps: it climbs fast at first and then creeps
// (on the fly set, 30 E-steps at most placed nearly the same sites as 100).
constexpr int kPolishIterations = 100;

// The E-step's and M-step's state for one motif.
class motifEstimate {
 public:
  motifEstimate(const FASTA &X, const modelStruct &model, int mot,
                const structForAllConstants &allCons, runWorkspace &run)
      : X_(X), model_(model), mot_(mot), w_(model.motifs[mot].w), allCons_(allCons),
        programs_(model.numOfRegProgs), freq_(4 * static_cast<std::size_t>(w_)),
        logFreq_(4 * static_cast<std::size_t>(w_)),
        counts_(4 * static_cast<std::size_t>(w_)), present_(programs_), absent_(programs_),
        logPresent_(programs_), logAbsent_(programs_), run_(run) {
    const countStruct &motif = model.motifs[mot];
    for (int j = 0; j < w_; j++)
      for (int b = 0; b < 4; b++) {
        freq_[4 * j + b] = motif.counts[b][j] / motif.total;
        logFreq_[4 * j + b] = std::log(freq_[4 * j + b]);
      }
    for (int p = 0; p < programs_; p++) {
      present_[p] = model.VPcounts[p][mot];
      absent_[p] = model.VAcounts[p][mot];
    }
    presenceLogs();
    othersTerms(run);
  }

  // One E-step over every sequence: returns the data's log likelihood,
  // gathers the expected counts for the M-step and fills `result`'s
  // per-sequence posteriors and windows.
  double expect(motifPolish &result) {
    const int N = model_.numOfSequences;
    result.holds.assign(N, 0.0);
    result.window.assign(N, -1);
    std::fill(counts_.begin(), counts_.end(), 0.0);
    std::fill(present_.begin(), present_.end(), 0.0);
    std::fill(absent_.begin(), absent_.end(), 0.0);
    double total = 0;
    std::vector<double> termP(programs_), holdsP(programs_);
    for (int i = 0; i < N; i++) {
      const double logS = windowRatios(i);
      result.window[i] = bestWindow_;
      // The sequence's likelihood, its program summed over; with and
      // without a site of the motif.
      double logE = kMinusInf;
      for (int p = 0; p < programs_; p++) {
        const double base = others_[static_cast<std::size_t>(i) * programs_ + p];
        const double with = logPresent_[p] + logS;
        termP[p] = base + logAdd(logAbsent_[p], with);
        holdsP[p] = base + with;
        logE = logAdd(logE, termP[p]);
      }
      total += logE;
      double holds = 0;
      for (int p = 0; p < programs_; p++) {
        const double inP = std::exp(termP[p] - logE);
        const double withP = std::exp(holdsP[p] - logE);
        holds += withP;
        present_[p] += withP;
        absent_[p] += inP - withP;
      }
      result.holds[i] = holds;
      if (holds > 0 && sum_ > 0) addWindowCounts(i, holds);
    }
    return total;
  }

  // The M-step: column frequencies and presence shares from the expected
  // counts, with the model's pseudocounts.
  void maximise() {
    for (int j = 0; j < w_; j++) {
      double sum = 0;
      for (int b = 0; b < 4; b++) sum += counts_[4 * j + b] + allCons_.pseudo;
      for (int b = 0; b < 4; b++) {
        freq_[4 * j + b] = (counts_[4 * j + b] + allCons_.pseudo) / sum;
        logFreq_[4 * j + b] = std::log(freq_[4 * j + b]);
      }
    }
    for (int p = 0; p < programs_; p++) {
      present_[p] += allCons_.pseudoP;
      absent_[p] += allCons_.pseudoA;
    }
    presenceLogs();
  }

 private:
  void presenceLogs() {
    for (int p = 0; p < programs_; p++) {
      const double sum = present_[p] + absent_[p];
      logPresent_[p] = std::log(present_[p] / sum);
      logAbsent_[p] = std::log(absent_[p] / sum);
    }
  }

  // Per sequence and program, ln pi_p plus the other motifs' terms, which the
  // polish leaves as they are.
  void othersTerms(runWorkspace &run) {
    evidenceParts parts;
    evaluateEvidence(X_, model_, allCons_, run, parts);
    const int N = model_.numOfSequences;
    double gammaSum = 0;
    for (int p = 0; p < programs_; p++) gammaSum += model_.gammaCounts[p];
    others_.assign(static_cast<std::size_t>(N) * programs_, kMinusInf);
    for (int i = 0; i < N; i++)
      for (int p = 0; p < programs_; p++) {
        if (!(model_.gammaCounts[p] > 0)) continue;
        double term = std::log(model_.gammaCounts[p] / gammaSum);
        for (int k = 0; k < model_.numOfMotifs; k++) {
          if (k == mot_ || isEmptyMotif(model_.motifs[k], allCons_)) continue;
          const double A = model_.VAcounts[p][k], P = model_.VPcounts[p][k];
          term += logAdd(std::log(A), std::log(P) + parts.logPlaces[i][k]) - std::log(A + P);
        }
        others_[static_cast<std::size_t>(i) * programs_ + p] = term;
      }
  }

  // ln S of sequence seq under the current frequencies: the mean over L' of
  // every free window's ratio to the background. Leaves each window's ratio
  // in weights_ (0 for a window that is not free) as exp(scale_) times the
  // value held, their sum in sum_, and the best window in bestWindow_.
  double windowRatios(int seq) {
    const int n = X_.length[seq], windows = std::max(n - w_ + 1, 0);
    weights_.assign(static_cast<std::size_t>(windows), 0.0);
    const windowInputs in{freq_.data(), X_.seq[seq].data(), pairCodes(X_, seq, run_),
                          X_.noN[seq].data(), windowBackgrounds(X_, seq, w_, run_), w_, windows};
    const windowSums sums = weighWindows(in, weights_.data());
    scale_ = 0;
    sum_ = sums.sum;
    if (model_.totMotifs[seq] - (model_.z[seq][mot_] >= 0 ? 1 : 0) > 0) keepFreeWindows(seq);
    if (!plainWindowSumHolds(sums, sum_)) weighInLogs(seq);
    bestWindow_ = -1;
    double best = 0;
    for (int s = 0; s < windows; s++)
      if (weights_[s] > best) {
        best = weights_[s];
        bestWindow_ = s;
      }
    return sum_ > 0 ? scale_ + std::log(sum_) - std::log(lPrime(X_, seq)) : kMinusInf;
  }

  // Sets the windows that meet another motif's site to 0, and sums the rest.
  void keepFreeWindows(int seq) {
    free_.assign(weights_.size(), 0.0);
    // Summed in a local: the member would be stored and read back at every
    // window (the stores to free_ might alias it).
    double sum = 0;
    const unblockedRuns runs(X_, model_, mot_, seq);
    int start = 0, end = 0;
    for (int from = 0; runs.next(from, start, end); from = end)
      for (int s = start; s < end; s++) {
        free_[s] = weights_[s];
        sum += weights_[s];
      }
    sum_ = sum;
    weights_.swap(free_);
  }

  // The same weights from sums of logs, where the plain products may have
  // underflowed: each relative to the largest, whose ln is scale_.
  void weighInLogs(int seq) {
    std::fill(weights_.begin(), weights_.end(), kMinusInf);
    scale_ = kMinusInf;
    visitFreeWindowLogRatios(X_, model_, mot_, seq, logFreq_.data(), [&](int s, double lr) {
      weights_[s] = lr;
      scale_ = std::max(scale_, lr);
    });
    double sum = 0;
    for (double &x : weights_) {
      x = x == kMinusInf ? 0.0 : std::exp(x - scale_);
      sum += x;
    }
    sum_ = sum;
    if (scale_ == kMinusInf) scale_ = 0;
  }

  // Adds each window's share of the sequence's site, `holds` in all, to the
  // column counts.
  void addWindowCounts(int seq, double holds) {
    const unsigned char *codes = X_.seq[seq].data();
    const double perWeight = holds / sum_;
    for (std::size_t s = 0; s < weights_.size(); s++) {
      const double r = weights_[s] * perWeight;
      if (!(r > 1e-12)) continue;  // no share a count could hold
      for (int j = 0; j < w_; j++) counts_[4 * j + codes[s + j]] += r;
    }
  }

  const FASTA &X_;
  const modelStruct &model_;
  int mot_, w_;
  const structForAllConstants &allCons_;
  int programs_;
  std::vector<double> freq_, logFreq_, counts_;    // [4j + b]
  std::vector<double> present_, absent_;           // per program: expected counts
  std::vector<double> logPresent_, logAbsent_;     // per program: ln share
  std::vector<double> others_;                     // [seq * programs + p]
  runWorkspace &run_;
  std::vector<double> weights_, free_;              // one sequence's windows
  double scale_ = 0, sum_ = 0;
  int bestWindow_ = -1;
};

}  // namespace

motifPolish polishMotif(const FASTA &X, const modelStruct &model, int mot,
                        const structForAllConstants &allCons, runWorkspace &run) {
  motifEstimate estimate(X, model, mot, allCons, run);
  motifPolish result;
  double previous = estimate.expect(result);
  result.firstObjective = previous;
  result.firstHolds = result.holds;
  result.firstWindow = result.window;
  result.lastObjective = previous;
  result.iterations = 1;
  while (result.iterations < kPolishIterations) {
    estimate.maximise();
    motifPolish next;
    const double objective = estimate.expect(next);
    result.iterations++;
    // EM never lowers the likelihood but by rounding: a fall ends it, and
    // the estimate before stands.
    if (objective < previous) break;
    result.holds = std::move(next.holds);
    result.window = std::move(next.window);
    result.lastObjective = objective;
    if (objective - previous < kPolishTolerance) break;
    previous = objective;
  }
  return result;
}

namespace {

// Model with motif mot's sites where a polish's posteriors put them: in each
// sequence whose posterior of a site is above one half (the Bayes
// decision), at its most probable window. Counts them into `sites`.
modelStruct placedSites(const FASTA &X, const modelStruct &model, int mot,
                        const std::vector<double> &holds, const std::vector<int> &window,
                        const structForAllConstants &allCons, int &sites) {
  modelStruct placed = makeACopyOfModel(model);
  sites = 0;
  for (int i = 0; i < model.numOfSequences; i++) {
    const bool has = holds[i] > 0.5 && window[i] >= 0;
    moveSite(X, placed, i, mot, has ? window[i] : -1, allCons);
    sites += has;
  }
  return placed;
}

}  // namespace

double polishMotifs(const FASTA &X, modelStruct &model, double current,
                    const structForAllConstants &allCons, runWorkspace &run, std::FILE *fp) {
  int tested = 0;
  for (int k = 0; k < model.numOfMotifs; k++) tested += !isEmptyMotif(model.motifs[k], allCons);
  CodeSequences seqs;  // made when first needed
  for (int k = 0; k < model.numOfMotifs; k++) {
    if (isEmptyMotif(model.motifs[k], allCons)) continue;
    const motifPolish polish = polishMotif(X, model, k, allCons, run);
    int sites = 0, startSites = 0;
    modelStruct candidate = placedSites(X, model, k, polish.holds, polish.window, allCons, sites);
    if (sites < allCons.minsites) continue;  // fewer than a motif may have
    // Taken when its evidence rises, or when what it gains against the
    // sites its starting estimate places by the same rule outweighs what it
    // falls short of the model's own. Why not the evidence against the
    // model's sites alone: the chains chose those by this same evidence,
    // and such a choice favours the strongest sites and chance windows that
    // sharpen the matrix over weaker true sites (in the unit fixture, 32 of
    // 50 planted sites chosen so outscore the polish's 44), so polishes
    // whose sites were truer, the matrix hardly moved, were turned down by
    // fractions of a nat. The start placed by the polish's rule holds the
    // placement the same and leaves what the expectation-maximisation
    // changed (columns, presence shares). On the benchmark's sets 126 of
    // 162 polishes raised the evidence; 10 more are taken so (short by 0.1
    // to 1.3 nats, gaining 0.2 to 10.5); 26 are not (median gain -0.85).
    const modelStruct start =
        placedSites(X, model, k, polish.firstHolds, polish.firstWindow, allCons, startSites);
    run.stats.posteriorEvaluations += 2;
    const double e = modelEvidence(X, candidate, allCons, run);
    const double startE = modelEvidence(X, start, allCons, run);
    const bool better = e > current || e - startE > current - e;
    // The motifs polished are those the shuffles called real; one that the
    // polish would leave looking no stronger than the shuffles' optima at
    // its new number of sites keeps its sites (a weak motif's extra sites
    // can dilute it so).
    bool significant = true;
    if (better) {
      if (seqs.empty()) seqs = forwardSequences(X);
      const MotifSignificance s =
          motifSignificance(seqs, allCons.rev == 1, siteCounts(candidate.motifs[k], allCons),
                            sites, NullSearch{}, run.seeds);
      significant = isSignificant(s.log10p, tested);
    }
    if (fp)
      std::fprintf(fp, "motif %d polished (%d iterations, ln likelihood %lf -> %lf): %d sites, "
                       "evidence %lf against %lf at the start's %d sites (the model's %lf)%s\n",
                   k + 1, polish.iterations, polish.firstObjective, polish.lastObjective, sites, e,
                   startE, startSites, current, significant ? "" : ", not significant");
    if (better && significant) {
      justCopyModel(candidate, model);
      current = e;
    }
  }
  return current;
}
