// The fast window weights over a store and a motif, and the plain sum of
// window likelihood ratios.
//
// Why the weights stay finite. Pass one gives every window's log2 ratio;
// the largest of them and the no-site weight's log2 is the shift, and pass
// two raises 2 to each log2 ratio less the shift. So the largest slot
// weighs 1, no weight overflows whatever the width and the number of
// sites, the total lies between 1 and the number of slots, and a window
// more than 125 doublings below the largest slot weighs 0 (it would carry
// less than 2^-125 of the largest weight, far below the draw's grid).
#include "sampler/fast_weights.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "sampler/log_odds_kernels.h"
#include "sampler/workspace.h"

namespace {

constexpr double kMinusInf = -std::numeric_limits<double>::infinity();
constexpr float kMinusInfF = -std::numeric_limits<float>::infinity();

bool hasLogBackSums(const FASTA &X, int seq) {
  if (X.logBackSums.size() != static_cast<std::size_t>(X.num)) return false;
  const std::vector<double> &sums = X.logBackSums[seq];
  return sums.size() == static_cast<std::size_t>(X.length[seq]) + 1 && !std::isnan(sums.back());
}

// log2 of a count c = pseudo + k from the table, first-order corrected for
// the drift that repeated +1 and -1 leave; any other count directly.
double log2Count(double c, const fastWeightScratch &f) {
  const double k = std::nearbyint(c - f.countLogsPseudo);
  if (k >= 0 && k < static_cast<double>(f.countLogs.size())) {
    const double exact = f.countLogsPseudo + k;
    if (c == exact) return f.countLogs[static_cast<std::size_t>(k)];
    if (std::fabs(c - exact) <= 1e-9 * exact)
      return f.countLogs[static_cast<std::size_t>(k)] + (c - exact) / (exact * std::numbers::ln2);
  }
  return std::log2(c);
}

// Fills the motif and sequence inputs of the kernels; false where the fast
// weights do not apply.
bool prepare(const FASTA &X, int seq, const countStruct &motif, double pseudo,
             fastWeightScratch &f, logOddsMotif &m, logOddsSequence &s) {
  const int w = motif.w, n = X.length[seq];
  if (w < 1 || !(motif.total > 0) || !hasLogBackSums(X, seq)) return false;
  if (f.countLogsPseudo != pseudo) {
    for (std::size_t k = 0; k < f.countLogs.size(); k++)
      f.countLogs[k] = std::log2(pseudo + static_cast<double>(k));
    f.countLogsPseudo = pseudo;
  }
  const double logTotal = std::log2(motif.total);
  for (int j = 0; j < w; j++)
    for (int b = 0; b < 4; b++) {
      const double c = motif.counts[b][j];
      if (!(c > 0)) return false;
      f.log2Freq[4 * j + b] = log2Count(c, f) - logTotal;
    }
  if (!quantiseMotif(f.log2Freq.data(), w, f.pairTables.data(), f.columnTables.data(), m))
    return false;
  const unsigned char *codes = X.seq[seq].data();
  if (f.pairCodesOf != codes || f.pairCodesLength != n) {
    fillPairCodes32(codes, n, f.pairCodes.data());
    f.pairCodesOf = codes;
    f.pairCodesLength = n;
  }
  s.pairCodes = f.pairCodes.data();
  s.noN = X.noN[seq].data();
  s.logBackSums = X.logBackSums[seq].data();
  s.windows = std::max(n - w + 1, 0);
  return true;
}

// Whether window i starts in one of the intervals.
bool isBlocked(int i, const startInterval *blocked, int count) {
  for (int t = 0; t < count; t++)
    if (blocked[t].lo <= i && i <= blocked[t].hi) return true;
  return false;
}

}  // namespace

void fastWeightScratch::fit(int positions, int maxW, int sequences) {
  runWorkspace::grow(log2Freq, static_cast<std::size_t>(4 * maxW));
  runWorkspace::grow(pairTables, static_cast<std::size_t>(pairTableSize(maxW)));
  runWorkspace::grow(columnTables, static_cast<std::size_t>(columnTableSize(maxW)));
  runWorkspace::grow(ratios, static_cast<std::size_t>(positions));
  runWorkspace::grow(pairCodes, static_cast<std::size_t>(positions));
  // A column holds at most one count per site, so sequences + 1 entries
  // cover every count; fewer would only send counts to std::log2.
  if (countLogs.size() < static_cast<std::size_t>(sequences) + 1) {
    countLogs.resize(static_cast<std::size_t>(sequences) + 1);
    countLogsPseudo = -1;
  }
}

bool fastSiteWeights(const FASTA &X, const modelStruct &eModel, int mot, int seq, double probY,
                     double probN, double pseudo, double *weights, runWorkspace &run,
                     double &sum) {
  if (!(probY > 0) || !(probN >= 0) || std::isinf(probN) || std::isinf(probY)) return false;
  logOddsMotif m;
  logOddsSequence s;
  fastWeightScratch &f = run.fast;
  f.fit(X.length[seq], eModel.maxW, eModel.numOfSequences);
  if (!prepare(X, seq, eModel.motifs[mot], pseudo, f, m, s)) return false;
  const int n = X.length[seq];
  const float top = windowLog2Ratios(m, s, f.ratios.data());
  const double noSite = probN > 0 ? std::log2(probN) - std::log2(probY) : kMinusInf;
  const double highest = std::max(static_cast<double>(top), noSite);
  if (highest == kMinusInf) {
    std::fill(weights, weights + n + 1, 0.0);
    sum = 0;
    return true;
  }
  // In single precision, rounded up, the shift stays at least every
  // ratio; the no-site weight is taken from the same shift in double.
  float shift = static_cast<float>(highest);
  if (shift < highest) shift = std::nextafter(shift, std::numeric_limits<float>::infinity());
  double total = powersOfTwo(f.ratios.data(), s.windows, shift, weights);
  std::fill(weights + s.windows, weights + n, 0.0);
  weights[n] = probN > 0 ? std::exp2(noSite - static_cast<double>(shift)) : 0.0;
  sum = total + weights[n];
  return true;
}

double logWindowRatioSum(const FASTA &X, int seq, const countStruct &motif, double pseudo,
                         runWorkspace &run, const startInterval *blocked, int blockedCount) {
  logOddsMotif m;
  logOddsSequence s;
  fastWeightScratch &f = run.fast;
  f.fit(X.length[seq], motif.w, X.num);
  if (!prepare(X, seq, motif, pseudo, f, m, s))
    return logWindowRatioSumPlain(X, seq, motif, blocked, blockedCount);
  float *ratios = f.ratios.data();
  float top = windowLog2Ratios(m, s, ratios);
  bool lostTop = false;
  for (int t = 0; t < blockedCount; t++)
    for (int i = std::max(blocked[t].lo, 0); i <= std::min(blocked[t].hi, s.windows - 1); i++) {
      lostTop = lostTop || ratios[i] == top;
      ratios[i] = kMinusInfF;
    }
  if (lostTop) top = *std::max_element(ratios, ratios + s.windows);
  if (top == kMinusInfF) return kMinusInf;
  const double total = powersOfTwo(ratios, s.windows, top, nullptr);
  return (static_cast<double>(top) + std::log2(total)) * std::numbers::ln2;
}

double logWindowRatioSumPlain(const FASTA &X, int seq, const countStruct &motif,
                              const startInterval *blocked, int blockedCount) {
  const int w = motif.w, n = X.length[seq];
  if (w < 1 || !(motif.total > 0)) return kMinusInf;
  const unsigned char *codes = X.seq[seq].data();
  const double *back = X.back[seq].data();
  // ln of window i's ratio; -infinity where it holds an N, a count that is
  // not positive or a background that is not.
  auto logRatio = [&](int i) {
    if (X.noN[seq][i] < w || isBlocked(i, blocked, blockedCount)) return kMinusInf;
    double l = 0;
    for (int j = 0; j < w; j++) {
      const double c = motif.counts[codes[i + j]][j];
      if (!(c > 0) || !(back[i + j] > 0)) return kMinusInf;
      l += std::log(c / motif.total) - std::log(back[i + j]);
    }
    return l;
  };
  double top = kMinusInf;
  for (int i = 0; i + w <= n; i++) top = std::max(top, logRatio(i));
  if (top == kMinusInf) return kMinusInf;
  double sum = 0;
  for (int i = 0; i + w <= n; i++) sum += std::exp(logRatio(i) - top);
  return top + std::log(sum);
}
