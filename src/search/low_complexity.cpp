// The repeat tests of a motif matrix.
#include "search/low_complexity.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Negative counts are taken as zero, and a column with nothing positive becomes an even one, which
// carries 0 bits, so no division by zero can occur.
std::array<double, 4> frequencies(const std::array<double, 4> &counts) {
  double n = 0;
  for (double c : counts) n += std::max(c, 0.0);
  std::array<double, 4> f{0.25, 0.25, 0.25, 0.25};
  if (n > 0)
    for (int b = 0; b < 4; b++) f[b] = std::max(counts[b], 0.0) / n;
  return f;
}

// Information in bits against an even background.
double bits(const std::array<double, 4> &f) {
  double h = 0;
  for (double x : f)
    if (x > 0) h -= x * std::log2(x);
  return 2 - h;
}

// Period d needs at least d + 6 columns: 7 for period 1, 9 for period 3. Every phase in
// periodicShare therefore has a column to average.
bool judged(const ColumnMatrix &counts, int period) {
  return period >= 1 && static_cast<int>(counts.size()) - period >= kLowComplexityPairs;
}

}  // namespace

double letterRepeatShare(const ColumnMatrix &counts, int period) {
  if (period < 1) return 0;
  // A column of less than kLetterBits has no letter of its own.
  std::vector<int> letters;
  for (const std::array<double, 4> &col : counts)
    letters.push_back(columnInformation(col) < kLetterBits
                          ? -1
                          : static_cast<int>(std::max_element(col.begin(), col.end()) - col.begin()));
  int pairs = 0, same = 0;
  // Columns marked -1 drop out of both tallies, so the share is taken over lettered pairs alone.
  for (std::size_t j = 0; j + period < letters.size(); j++) {
    if (letters[j] < 0 || letters[j + period] < 0) continue;
    pairs++;
    same += letters[j] == letters[j + period];
  }
  return pairs < kLowComplexityPairs ? 0 : static_cast<double>(same) / pairs;
}

double periodicShare(const ColumnMatrix &counts, int period) {
  if (!judged(counts, period)) return 0;
  const int w = static_cast<int>(counts.size());
  std::vector<std::array<double, 4>> f(w);
  double total = 0;
  for (int j = 0; j < w; j++) {
    f[j] = frequencies(counts[j]);
    total += bits(f[j]);
  }
  if (total <= 0) return 0;
  double kept = 0;
  // Entropy is concave, so averaging a phase's columns never adds information and the share stays
  // within 0 to 1, up to rounding. Eight pure columns CACACACA hold 16 bits: period 2 keeps all
  // 16, period 1 mixes C and A to 1 bit a column and keeps 8, a share of 0.5.
  for (int phase = 0; phase < period; phase++) {
    std::array<double, 4> mean{0, 0, 0, 0};
    int n = 0;
    for (int j = phase; j < w; j += period, n++)
      for (int b = 0; b < 4; b++) mean[b] += f[j][b];
    for (double &x : mean) x /= n;
    kept += n * bits(mean);
  }
  return kept / total;
}

namespace {

double scoreAt(const ColumnMatrix &counts, int period) {
  return (letterRepeatShare(counts, period) + periodicShare(counts, period)) / 2;
}

}  // namespace

double repeatScore(const ColumnMatrix &counts) {
  double score = 0;
  for (int period = 1; period <= 3; period++) score = std::max(score, scoreAt(counts, period));
  return score;
}

int repeatPeriod(const ColumnMatrix &counts) {
  int best = 1;
  for (int period = 2; period <= 3; period++)
    if (scoreAt(counts, period) > scoreAt(counts, best)) best = period;
  return best;
}

std::pair<int, int> repeatRun(const std::vector<unsigned char> &seq, int pos, int w, int period) {
  const int n = static_cast<int>(seq.size());
  int from = std::clamp(pos, 0, n), to = std::clamp(pos + w, from, n);
  // Each step compares with a base already inside the run, so the unit carries outwards; an
  // unknown base (code 4 or above) stops it. In GCACACAT, pos 3, w 2 and period 2 grow to {1, 7}.
  while (from > 0 && from - 1 + period < n && seq[from - 1] < 4 &&
         seq[from - 1] == seq[from - 1 + period])
    from--;
  while (to < n && to - period >= 0 && seq[to] < 4 && seq[to] == seq[to - period]) to++;
  return {from, to};
}

bool lowComplexityMotif(const ColumnMatrix &counts) {
  // A matrix without an informative column is no motif of any kind.
  const bool informative = std::any_of(counts.begin(), counts.end(), [](const auto &col) {
    return columnInformation(col) >= kCoreBits;
  });
  return informative &&
         repeatScore(coreColumns(counts, informativeCore(counts))) >= kLowComplexityScore;
}

bool lowComplexityWord(const std::vector<unsigned char> &word) {
  const int n = static_cast<int>(word.size());
  for (int period = 1; period <= 3 && period < n; period++) {
    int differ = 0;
    for (int j = 0; j + period < n; j++) differ += word[j] != word[j + period];
    // Integer form of differ / pairs <= 1/5. AAAAAT at period 1 has 1 difference in 5 pairs and
    // just passes.
    if (5 * differ <= n - period) return true;
  }
  return false;
}
