// Informative cores and column alignments of motif matrices.
#include "search/motif_core.h"

#include <algorithm>
#include <cmath>

namespace {

// A column whose counts add up to 0 or less gets 1/4 for each base, which profileColumn turns into
// the all-zero profile.
std::array<double, 4> frequencies(const std::array<double, 4> &counts) {
  double n = counts[0] + counts[1] + counts[2] + counts[3];
  std::array<double, 4> f{0.25, 0.25, 0.25, 0.25};
  if (n > 0)
    for (int b = 0; b < 4; b++) f[b] = std::max(counts[b], 0.0) / n;
  return f;
}

// A column's frequencies centred on 1/4 and scaled to length 1. A flat
// column carries no shape to compare, so it correlates with nothing.
std::array<double, 4> profileColumn(const std::array<double, 4> &counts) {
  std::array<double, 4> f = frequencies(counts);
  double sxx = 0;
  for (int b = 0; b < 4; b++) {
    f[b] -= 0.25;  // frequencies average 1/4
    sxx += f[b] * f[b];
  }
  // Dividing by a length near 0 would blow rounding residue up into a full-length profile.
  if (sxx < 1e-12) return {0, 0, 0, 0};
  // A pure A column centres to 0.75, -0.25, -0.25, -0.25 with sxx 0.75, so it becomes about 0.87,
  // -0.29, -0.29, -0.29; its dot product with itself is 1, with a pure C column -1/3.
  const double scale = 1 / std::sqrt(sxx);
  for (double &v : f) v *= scale;
  return f;
}

}  // namespace

double columnInformation(const std::array<double, 4> &counts) {
  double n = 0;
  for (double c : counts) n += std::max(c, 0.0);
  if (n <= 0) return 0;
  double entropy = 0;
  for (double c : counts) {
    // An absent base adds nothing to the entropy; log2(0) would turn the sum into NaN.
    if (c <= 0) continue;
    double f = c / n;
    entropy -= f * std::log2(f);
  }
  double correction = 3.0 / (2.0 * std::log(2.0) * n);
  return std::max(0.0, 2.0 - entropy - correction);
}

// Weak columns between two strong ones stay in the core and count towards its bits: columns of
// 0.1, 0.9, 0.2, 1.2 and 0.3 bits give first 1, last 3 and 2.3 bits. An empty matrix ends with
// first 0 and last -1, which coreColumns turns into no columns.
MotifCore informativeCore(const ColumnMatrix &counts) {
  const int w = static_cast<int>(counts.size());
  MotifCore core;
  core.first = w;
  core.last = -1;
  for (int j = 0; j < w; j++) {
    if (columnInformation(counts[j]) < kCoreBits) continue;
    core.first = std::min(core.first, j);
    core.last = j;
  }
  if (core.last < 0) {
    core.first = 0;
    core.last = w - 1;
  }
  for (int j = core.first; j <= core.last; j++) core.bits += columnInformation(counts[j]);
  return core;
}

ColumnMatrix coreColumns(const ColumnMatrix &counts, const MotifCore &core) {
  if (core.last < core.first) return {};
  return ColumnMatrix(counts.begin() + core.first, counts.begin() + core.last + 1);
}

ColumnMatrix reverseComplement(const ColumnMatrix &counts) {
  ColumnMatrix rc(counts.size());
  // With the bases in the order A, C, G, T, the complement of base b is 3 - b.
  for (std::size_t j = 0; j < counts.size(); j++)
    for (int b = 0; b < 4; b++) rc[counts.size() - 1 - j][3 - b] = counts[j][b];
  return rc;
}

ColumnProfile columnProfile(const ColumnMatrix &counts) {
  ColumnProfile profile(counts.size());
  for (std::size_t j = 0; j < counts.size(); j++) profile[j] = profileColumn(counts[j]);
  return profile;
}

// Tries every offset on both strands. Widths 10 and 8 with minOverlap 6 give offsets -2 to 4; at
// -2, columns 0 to 5 of a face columns 2 to 7 of b. bReverse must be as wide as bForward, since wb
// is taken from the latter alone.
MotifAlignment alignProfiles(const ColumnProfile &a, const ColumnProfile &bForward,
                             const ColumnProfile &bReverse, int minOverlap, bool byTotal) {
  const int wa = static_cast<int>(a.size()), wb = static_cast<int>(bForward.size());
  MotifAlignment best;
  if (minOverlap < 1) minOverlap = 1;
  for (int strand = 0; strand < 2; strand++) {
    const ColumnProfile &bb = strand == 0 ? bForward : bReverse;
    for (int offset = minOverlap - wb; offset <= wa - minOverlap; offset++) {
      const int from = std::max(0, offset), to = std::min(wa, offset + wb);
      const int overlap = to - from;
      // The offset range does not ensure this when a matrix is narrower than minOverlap: widths 4
      // and 8 with minOverlap 6 still reach offset -2, where just 4 columns meet.
      if (overlap < minOverlap) continue;
      double sum = 0;
      for (int j = from; j < to; j++) {
        const std::array<double, 4> &x = a[j], &y = bb[j - offset];
        sum += x[0] * y[0] + x[1] * y[1] + x[2] * y[2] + x[3] * y[3];
      }
      const double mean = sum / overlap;
      const double value = byTotal ? sum : mean;
      // Only the mean is stored, so the best total is rebuilt from it. By total, ten columns at
      // 0.8 (8.0) beat six at 0.95 (5.7); by mean the six win.
      const double bestValue = byTotal ? best.correlation * best.overlap : best.correlation;
      // Ties go to the longer overlap, then to the first found.
      if (best.overlap == 0 || value > bestValue + 1e-12 ||
          (std::fabs(value - bestValue) <= 1e-12 && overlap > best.overlap)) {
        best.correlation = mean;
        best.offset = offset;
        best.reverse = strand == 1;
        best.overlap = overlap;
      }
    }
  }
  return best;
}

MotifAlignment alignMotifs(const ColumnMatrix &a, const ColumnMatrix &b, int minOverlap) {
  return alignProfiles(columnProfile(a), columnProfile(b), columnProfile(reverseComplement(b)),
                       minOverlap);
}

bool similarCores(const ColumnMatrix &a, const ColumnMatrix &b) {
  MotifAlignment al = alignMotifs(a, b, kSimilarOverlap);
  return al.overlap >= kSimilarOverlap && al.correlation >= kSimilarCorrelation;
}
