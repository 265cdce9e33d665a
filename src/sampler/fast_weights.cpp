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

// log2 of a count c = pseudo + k from the table (the drift that repeated
// +1 and -1 leave, a relative 1e-9 at most, moves the logarithm by less
// than 2e-9, far below the quantisation); any other count directly.
inline double log2Count(double c, const fastWeightScratch &f) {
  const double sites = c - f.countLogsPseudo;
  const auto size = static_cast<int>(f.countLogs.size());
  if (sites > -0.5 && sites < size - 0.5) {
    const int k = static_cast<int>(sites + 0.5);
    const double exact = f.countLogsPseudo + k;
    if (std::fabs(c - exact) <= 1e-9 * exact) return f.countLogs[k];
  }
  return std::log2(c);
}

// The windows' -log2 backgrounds of width w in sequence seq, from the
// scratch's entry for them or computed into the oldest entry.
const float *windowBackLogsOf(const FASTA &X, int seq, int w, fastWeightScratch &f) {
  const double *sums = X.logBackSums[seq].data();
  const int n = X.length[seq];
  const int slots = f.backLogSlots(n);
  for (int t = 0; t < slots; t++)
    if (f.backLogs[t].sums == sums && f.backLogs[t].w == w && f.backLogs[t].length == n)
      return f.backLogs[t].logs.data();
  f.nextBackLogs %= slots;
  fastWeightScratch::windowLogs &entry = f.backLogs[f.nextBackLogs];
  f.nextBackLogs = (f.nextBackLogs + 1) % slots;
  entry.sums = sums;
  entry.w = w;
  entry.length = n;
  runWorkspace::grow(entry.logs, static_cast<std::size_t>(n));
  windowBackLogs(sums, X.noN[seq].data(), w, std::max(n - w + 1, 0), entry.logs.data());
  return entry.logs.data();
}

// The quantised tables of a motif (slot: its motif slot, or -1), from the
// entry kept for the slot when its counts are those it was made from; null
// where the counts cannot be quantised.
const logOddsMotif *quantised(fastWeightScratch &f, int slot, const countStruct &motif,
                              double pseudo) {
  const int last = static_cast<int>(f.motifs.size()) - 1;
  fastWeightScratch::quantisedMotif &entry = f.motifs[slot < 0 || slot >= last ? last : slot];
  const int w = motif.w;
  bool same = entry.w == w && entry.total == motif.total && entry.pseudo == pseudo;
  for (int b = 0; b < 4 && same; b++)
    same = std::equal(motif.counts[b], motif.counts[b] + w, entry.counts.data() + b * w);
  if (same) return entry.usable ? &entry.tables : nullptr;
  entry.w = w;
  entry.total = motif.total;
  entry.pseudo = pseudo;
  for (int b = 0; b < 4; b++) std::copy(motif.counts[b], motif.counts[b] + w, entry.counts.data() + b * w);
  entry.usable = false;
  if (f.countLogsPseudo != pseudo) {
    for (std::size_t k = 0; k < f.countLogs.size(); k++)
      f.countLogs[k] = std::log2(pseudo + static_cast<double>(k));
    f.countLogsPseudo = pseudo;
  }
  const double logTotal = std::log2(motif.total);
  for (int b = 0; b < 4; b++) {
    const double *row = motif.counts[b];
    for (int j = 0; j < w; j++) {
      if (!(row[j] > 0)) return nullptr;
      f.log2Freq[4 * j + b] = log2Count(row[j], f) - logTotal;
    }
  }
  entry.usable = quantiseMotif(f.log2Freq.data(), w, entry.pairTables.data(),
                               entry.columnTables.data(), entry.tables);
  return entry.usable ? &entry.tables : nullptr;
}

// Fills the motif and sequence inputs of the kernels; false where the fast
// weights do not apply.
bool prepare(const FASTA &X, int seq, int slot, const countStruct &motif, double pseudo,
             fastWeightScratch &f, logOddsMotif &m, logOddsSequence &s) {
  const int w = motif.w, n = X.length[seq];
  if (w < 1 || !(motif.total > 0) || !hasLogBackSums(X, seq)) return false;
  const logOddsMotif *tables = quantised(f, slot, motif, pseudo);
  if (tables == nullptr) return false;
  m = *tables;
  const unsigned char *codes = X.seq[seq].data();
  if (f.pairCodesOf != codes || f.pairCodesLength != n) {
    fillPairCodes32(codes, n, f.pairCodes.data());
    f.pairCodesOf = codes;
    f.pairCodesLength = n;
  }
  s.pairCodes = f.pairCodes.data();
  s.backLogs = windowBackLogsOf(X, seq, w, f);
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

int fastWeightScratch::backLogSlots(int length) const {
  return std::clamp((1 << 18) / std::max(length, 1), 1, static_cast<int>(backLogs.size()));
}

void fastWeightScratch::fit(int positions, int maxW, int sequences, int slots) {
  if (positions <= fittedPositions && maxW <= fittedW && sequences <= fittedSequences &&
      slots <= fittedSlots)
    return;
  positions = std::max(positions, fittedPositions);
  maxW = std::max(maxW, fittedW);
  sequences = std::max(sequences, fittedSequences);
  slots = std::max(slots, fittedSlots);
  runWorkspace::grow(log2Freq, static_cast<std::size_t>(4 * maxW));
  runWorkspace::grow(motifs, static_cast<std::size_t>(slots) + 1);
  for (quantisedMotif &entry : motifs) {
    runWorkspace::grow(entry.counts, static_cast<std::size_t>(4 * maxW));
    runWorkspace::grow(entry.pairTables, static_cast<std::size_t>(pairTableSize(maxW)));
    runWorkspace::grow(entry.columnTables, static_cast<std::size_t>(columnTableSize(maxW)));
    entry.w = 0;  // their tables may have moved
  }
  runWorkspace::grow(ratios, static_cast<std::size_t>(positions));
  runWorkspace::grow(pairCodes, static_cast<std::size_t>(positions));
  for (int t = 0; t < backLogSlots(positions); t++)
    runWorkspace::grow(backLogs[t].logs, static_cast<std::size_t>(positions));
  // A column holds at most one count per site, so sequences + 1 entries
  // cover every count; fewer would only send counts to std::log2.
  if (countLogs.size() < static_cast<std::size_t>(sequences) + 1) {
    countLogs.resize(static_cast<std::size_t>(sequences) + 1);
    countLogsPseudo = -1;
  }
  fittedPositions = positions;
  fittedW = maxW;
  fittedSequences = sequences;
  fittedSlots = slots;
}

bool fastSiteWeights(const FASTA &X, const modelStruct &eModel, int mot, int seq, double probY,
                     double probN, double pseudo, double *weights, runWorkspace &run,
                     double &sum) {
  if (!(probY > 0) || !(probN >= 0) || std::isinf(probN) || std::isinf(probY)) return false;
  logOddsMotif m;
  logOddsSequence s;
  fastWeightScratch &f = run.fast;
  f.fit(X.length[seq], eModel.maxW, eModel.numOfSequences, eModel.numOfMotifs);
  if (!prepare(X, seq, mot, eModel.motifs[mot], pseudo, f, m, s)) return false;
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
                         runWorkspace &run, const startInterval *blocked, int blockedCount,
                         int slot) {
  logOddsMotif m;
  logOddsSequence s;
  fastWeightScratch &f = run.fast;
  f.fit(X.length[seq], motif.w, X.num, std::max(slot + 1, 0));
  if (!prepare(X, seq, slot, motif, pseudo, f, m, s))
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
