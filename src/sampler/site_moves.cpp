// Site moves: the collapsed Gibbs update of one site (samplezAO) and the
// greedy pick of the best free position (pickBestz).
//
// Why the weights are scaled. A position's weight is
//   probY * P_motif(i) / P_back(i),   P_motif(i) = prod_j c[b_j][j] / total,
// and placing no site weighs probN. Raw count products carry total^w, which
// passes the largest double for wide motifs with many sites (a thousand
// sites overflow from width 103). Dividing every slot by probY instead puts
// the positions at P_motif / P_back, a product of frequencies (each <= 1)
// over a product of background probabilities, and no site at probN / probY.
// These stay finite in every ordinary case; the rare windows whose
// frequency product falls out of the normal range are bounded, and when
// that bound, an infinite ratio or a vanishing total could change the draw,
// the call is redone in logarithms, centred on the largest log weight. Both
// paths give the same distribution; only the scale differs.
#include "sampler/site_moves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "common/fatal.h"
#include "common/mathx.h"
#include "common/random.h"
#include "common/settings.h"
#include "model/edits.h"
#include "model/placement.h"
#include "sampler/free_windows.h"
#include "sampler/fast_weights.h"
#include "sampler/posterior.h"
#include "sampler/window_cache.h"
#include "sampler/window_weights.h"
#include "sequence/background.h"

namespace {

// Weight that may be missing from the plain path, relative to the total,
// below which the draw (on a grid of 2^-31) cannot tell the difference.
constexpr double kNeglect = 0x1p-64;
constexpr double kMinusInf = -std::numeric_limits<double>::infinity();
// Products at least this large are far from either underflow bound.
constexpr double kSafeProduct = 0x1p-900;

// ln P_back of the window of width w at pos, or -inf when the window table
// holds 0 there (such a window cannot carry a site).
double logBackground(const double *back, int w) {
  double b = 1;
  for (int j = 0; j < w; j++) b *= back[j];
  if (b == 0) return kMinusInf;
  if (b >= 1e-290) return std::log(b);
  double sum = 0;
  for (int j = 0; j < w; j++) sum += std::log(back[j]);
  return sum;
}

// Fills freq[4j + b] with column frequencies (0 for a count that is not
// positive); in logs when asked.
void fillFrequencies(const countStruct &motif, double *freq, bool inLogs) {
  if (!inLogs) {
    const double *const rows[4] = {motif.counts[0], motif.counts[1], motif.counts[2],
                                   motif.counts[3]};
    columnFrequencies(rows, motif.total, motif.w, freq);
    return;
  }
  const double T = motif.total;
  const double logT = std::log(T);
  for (int j = 0; j < motif.w; j++)
    for (int b = 0; b < 4; b++) {
      double c = motif.counts[b][j];
      double &f = freq[4 * j + b];
      if (c <= 0)
        f = inLogs ? kMinusInf : 0.0;
      else
        f = inLogs ? std::log(c) - logT : c / T;
    }
}

bool usableWindow(const FASTA &X, int seq, int pos, int w) {
  return pos + w <= X.length[seq] && X.noN[seq][pos] >= w;
}

double siteWeightsInLogs(const FASTA &X, const modelStruct &eModel, int mot, int seq,
                         double probY, double probN, double *weights, runWorkspace &run) {
  const countStruct &motif = eModel.motifs[mot];
  const int w = motif.w, n = X.length[seq];
  double *logFreq = run.frequencies.data();
  fillFrequencies(motif, logFreq, true);
  const unsigned char *codes = X.seq[seq].data();
  const double *back = X.back[seq].data();
  weights[n] = probN > 0 ? std::log(probN) - std::log(probY) : kMinusInf;
  for (int i = 0; i < n; i++) {
    double lw = kMinusInf;
    if (usableWindow(X, seq, i, w)) {
      double lb = logBackground(back + i, w);
      if (lb != kMinusInf) {
        lw = -lb;
        for (int j = 0; j < w; j++) lw += logFreq[4 * j + codes[i + j]];
      }
    }
    weights[i] = lw;
  }
  return normalizeWeights(weights, n + 1);
}

}  // namespace

double siteWeights(const FASTA &X, const modelStruct &eModel, int mot, int seq, double probY,
                   double probN, double *weights, runWorkspace &run, bool inLogs) {
  const countStruct &motif = eModel.motifs[mot];
  const int w = motif.w, n = X.length[seq];
  run.fitSites(n, std::max(w, eModel.maxW));
  if (!(probN > 0)) probN = 0;
  // Without a total there are no frequencies and no slot can be weighed
  // (a motif without sites under a zero pseudocount).
  if (!(motif.total > 0)) {
    std::fill(weights, weights + n + 1, 0.0);
    return 0;
  }
  // No chance of carrying the motif, or an unbounded weight of lacking it
  // (temp near 0): the whole weight is on no site.
  if (!(probY > 0) || std::isinf(probN)) {
    std::fill(weights, weights + n + 1, 0.0);
    weights[n] = probN > 0 ? 1.0 : 0.0;
    return weights[n];
  }
  if (inLogs) return siteWeightsInLogs(X, eModel, mot, seq, probY, probN, weights, run);

  double *freq = run.frequencies.data();
  fillFrequencies(motif, freq, false);
  const unsigned char *codes = X.seq[seq].data();
  const usableRun *noN = X.noN[seq].data();
  const double *back = windowBackgrounds(X, seq, w, run);
  const int windows = std::max(n - w + 1, 0);
  const windowInputs in{freq, codes, pairCodes(X, seq, run), noN, back, w, windows};
  const windowSums sums = weighWindows(in, weights);
  double sum = sums.sum;
  for (int i = windows; i < n; i++) weights[i] = 0;
  const double noSite = probN / probY;
  weights[n] = noSite;
  sum += noSite;
  if (sums.plainHolds && std::isfinite(sum) && sums.missing <= sum * kNeglect) return sum;
  return siteWeightsInLogs(X, eModel, mot, seq, probY, probN, weights, run);
}

int samplezAO(const FASTA &X, modelStruct &eModel, int mot, int seq, double temp,
              const structForAllConstants &allCons, runWorkspace &run) {
  const int j = eModel.I[seq];
  const int n = X.length[seq];
  const double L = lPrime(X, seq);
  // The weights are those of the model without this sequence's site, its
  // presence in the program taken out by hand (the - 1s).
  const int c = liftSite(X, eModel, seq, mot, allCons);
  double probY, probN;
  if (c >= 0) {
    if (eModel.totDenom > kTolerance) std::printf("debug 869");
    probY = (eModel.VPcounts[j][mot] - 1) / L;
    probN = eModel.VAcounts[j][mot] / temp;
  } else {
    probY = eModel.VPcounts[j][mot] / L;
    probN = (eModel.VAcounts[j][mot] - 1) / temp;
  }

  run.fitSites(n, eModel.maxW);
  double *weights = run.siteWeights.data();
  double sum;
  if (allCons.fastWeights != 1 ||
      !fastSiteWeights(X, eModel, mot, seq, probY, probN, allCons.pseudo, weights, run, sum))
    sum = siteWeights(X, eModel, mot, seq, probY, probN, weights, run);
  if (sum == 0) {
    fatalMessage(stdout,
                 "DEBUG.... sum is 0:sampling function; probN is %lf"
                 "eModel -> VAcounts[eModel -> I[seq]][mot] is %lf",
                 weights[n], eModel.VAcounts[j][mot]);
  }
  // The running sums end at the total within rounding, far inside the
  // draw's grid, so the draw lands in 0 .. n; the clamp only guards that.
  const int slot = std::min(drawInBlocks(weights, n + 1, sum, run.seeds), n);
  const int placed = slot < n ? slot : -1;
  settleSite(X, eModel, seq, mot, c, placed, allCons);
  if (placed >= 0 && eModel.totDenom > 0) std::printf("debug 314");
  return placed != c ? 1 : 0;
}

namespace {

// The best free position of motif mot in sequence seq (the site's own
// counts included), or -1 when no position beats the no-site weight. Ties
// keep the earlier candidate: no site first, then lower positions.
//
// Plain weights as the moves define them, P_motif / P_back against
// VA / (VP / L'), unless a frequency product left the normal range where it
// might have mattered or a ratio overflowed: then the comparison is made
// again in logarithms.
//
// Why a filter first. P_motif divides by the total at every column, a
// chain of dependent divisions, and the window table multiplies in one
// chain: together they make a long sequence slow. The same products from
// precomputed frequencies in independent chains (multiplications only)
// differ from them by a few rounding errors per column, well under kSlack
// of their values as long as nothing comes near underflow; a window whose
// filter value falls short of the best by more than that cannot win, and
// only the others are weighed exactly. The winner, ties included, is the
// one the exact weights give.
int bestFreePosition(const FASTA &X, const modelStruct &eModel, int mot, int seq,
                     runWorkspace &run) {
  const int j = eModel.I[seq];
  const int n = X.length[seq];
  const countStruct &motif = eModel.motifs[mot];
  const int w = motif.w;
  const double VA = eModel.VAcounts[j][mot];
  const double VP = eModel.VPcounts[j][mot];
  const double noSite = VA / (VP / lPrime(X, seq));
  const unsigned char *codes = X.seq[seq].data();
  const usableRun *noN = X.noN[seq].data();
  const unblockedRuns runs(X, eModel, mot, seq);

  run.fitSites(n, std::max(w, eModel.maxW));
  double *freq = run.frequencies.data();
  fillFrequencies(motif, freq, false);
  // Frequencies above 1 (a negative count) would let a partial product
  // underflow below a normal whole: no filter then.
  bool filter = motif.total > 0;
  for (int t = 0; t < 4 * w && filter; t++) filter = freq[t] <= 1;
  // bound[t]: the largest product columns t .. w-1 can give. When even the
  // smallest product of all columns stays far from underflow, no window
  // touches the underflow bound, and a window can be dropped as soon as
  // its first columns times that bound fall short.
  double *bound = run.columnBounds.data();
  bool earlyExit = false;
  if (filter) {
    double smallest = 1;
    bound[w] = 1;
    for (int t = w - 1; t >= 0; t--) {
      const double *f = freq + 4 * t;
      bound[t] = bound[t + 1] * std::max(std::max(f[0], f[1]), std::max(f[2], f[3]));
      smallest *= std::min(std::min(f[0], f[1]), std::min(f[2], f[3]));
    }
    earlyExit = smallest >= kSafeProduct;
  }
  // Consecutive windows' backgrounds slide (one factor in, one out) for
  // at most kSlides windows before they are multiplied out afresh.
  constexpr int kSlides = 64;
  const double kSlack = (8.0 * w + 4 * kSlides + 16) * 0x1p-53;

  double best = noSite;
  int chosen = -1;
  bool plainHolds = true;
  double largestMissing = 0;
  int start = 0, end = 0;
  // The site's own window is one the scan weighs too, so its weight bounds
  // the winner's from below from the start: windows that fall short of it
  // need no exact weight even before the scan reaches it.
  double ownWeight = 0;
  if (filter && eModel.z[seq][mot] >= 0 && pieceContainsNorOverlaps(X, eModel, seq, mot) == 0) {
    const int c = eModel.z[seq][mot];
    const double b = tableOfBackground(X, seq, c, w);
    const double p = motifProduct(motif, codes + c);
    if (b >= kSafeProduct && p >= kSafeProduct) ownWeight = p / b;
  }
  // The window at i weighed as the moves define it; false when the plain
  // comparison stops holding (the logarithmic one then decides).
  auto weighExactly = [&](int i) {
    const double b = tableOfBackground(X, seq, i, w);
    if (b == 0) return true;
    if (b < kTinyBack) return false;
    const double p = motifProduct(motif, codes + i);
    if (p < kTinyProduct) largestMissing = std::max(largestMissing, kTinyProduct / b);
    if (p == 0) return true;
    const double v = p / b;
    if (!std::isfinite(v)) return false;
    if (v > best) {
      best = v;
      chosen = i;
    }
    return true;
  };
  // Whether the window at i surely falls short of the best, from products
  // that differ from the exact ones only by rounding (the window's
  // background product given).
  auto fallsShort = [&](int i, double windowBack) {
    if (windowBack < kSafeProduct) return false;
    const double threshold = std::max(best, ownWeight) * (1 - kSlack) * windowBack;
    const double *f = freq;
    const unsigned char *c = codes + i;
    if (earlyExit) {
      double q = 1;
      for (int t = 0; t < w; t++, f += 4) {
        q *= f[c[t]];
        if (q * bound[t + 1] < threshold) return true;
      }
      return false;
    }
    double q0 = 1, q1 = 1;
    int t = 0;
    for (; t + 1 < w; t += 2) {
      q0 *= f[4 * t + c[t]];
      q1 *= f[4 * t + 4 + c[t + 1]];
    }
    if (t < w) q0 *= f[4 * t + c[t]];
    const double q = q0 * q1;
    return q >= kSafeProduct && q < threshold;
  };
  const double *back = X.back[seq].data();
  for (int from = 0; plainHolds && runs.next(from, start, end); from = end) {
    double windowBack = 0;
    int slid = kSlides;  // no background to slide from yet
    for (int i = start; i < end; i++) {
      if (noN[i] < w) {  // an N code in the window
        slid = kSlides;
        continue;
      }
      if (filter) {
        if (slid < kSlides) {
          // The ratio first: only a multiplication waits on the last window.
          windowBack *= back[i + w - 1] / back[i - 1];
          slid++;
        } else {
          double b0 = 1, b1 = 1;
          int t = 0;
          for (; t + 1 < w; t += 2) {
            b0 *= back[i + t];
            b1 *= back[i + t + 1];
          }
          if (t < w) b0 *= back[i + t];
          windowBack = b0 * b1;
          slid = 0;
        }
        // Sliding keeps its relative error only in the normal range.
        if (!(windowBack >= kSafeProduct)) slid = kSlides;
        if (fallsShort(i, windowBack)) continue;
      }
      if (!weighExactly(i)) {
        plainHolds = false;
        break;
      }
    }
  }
  // A window whose product underflowed stays below kTinyProduct / b, so it
  // matters only when that bound reaches the winner.
  if (plainHolds && !(largestMissing >= best)) return chosen;
  // Without any presence in the program (VP of 0) the no-site weight is
  // unbounded (or 0 / 0), and no window can beat it.
  if (!(noSite < std::numeric_limits<double>::infinity())) return -1;

  double *logFreq = freq;
  fillFrequencies(motif, logFreq, true);
  double bestLog = (VA > 0 && VP > 0) ? std::log(VA) - std::log(VP / lPrime(X, seq)) : kMinusInf;
  chosen = -1;
  for (int from = 0; runs.next(from, start, end); from = end) {
    for (int i = start; i < end; i++) {
      if (noN[i] < w) continue;
      const double lb = logBackground(back + i, w);
      if (lb == kMinusInf) continue;
      double lv = -lb;
      for (int t = 0; t < w; t++) lv += logFreq[4 * t + codes[i + t]];
      if (lv > bestLog) {
        bestLog = lv;
        chosen = i;
      }
    }
  }
  return chosen;
}

}  // namespace

int pickBestz(const FASTA &X, modelStruct &eModel, int mot, int seq,
              const structForAllConstants &allCons, runWorkspace &run) {
  const int c = eModel.z[seq][mot];
  const int chosen = bestFreePosition(X, eModel, mot, seq, run);
  if (chosen == c) return 0;
  liftSite(X, eModel, seq, mot, allCons);
  if (c != -1) {
    if (chosen == -1 && eModel.totDenom > 0) std::printf("debug 1028");
    if (chosen != -1 && eModel.totDenom > kTolerance) std::printf("debug 1054");
  }
  settleSite(X, eModel, seq, mot, c, chosen, allCons);
  if (chosen != -1 && eModel.totDenom > 0) std::printf("debug 314");
  return 1;
}
