// Window scans over sequences read four bases at a time.
#include "search/window_scan.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Per group of four columns and per 4-base code (first base in the high
// bits) the summed log-odds of the forward strand and of the reverse one.
// Single precision: a window sums twenty terms at most, and only the order
// of windows matters to the search.
using GroupTable = std::vector<std::array<float, 2>>;

GroupTable groupTable(const ColumnMatrix &table) {
  const int w = static_cast<int>(table.size());
  const int groups = (w + 3) / 4;
  GroupTable q(static_cast<std::size_t>(groups) * 256, {0.0f, 0.0f});
  for (int g = 0; g < groups; g++)
    for (int code = 0; code < 256; code++) {
      double f = 0, r = 0;
      for (int j = 0; j < 4; j++) {
        const int col = 4 * g + j;
        if (col >= w) break;
        const int b = (code >> (2 * (3 - j))) & 3;
        f += table[col][b];
        // The reverse strand's window read forward: column w-1-col, complemented.
        r += table[w - 1 - col][3 - b];
      }
      q[static_cast<std::size_t>(g) * 256 + code] = {static_cast<float>(f), static_cast<float>(r)};
    }
  return q;
}

// Calls visit(pos, forward, reverse) for every window of w known bases. A
// run of known bases from p holds windows starting at p .. p + run - w.
template <int Groups, typename Visit>
void scanWindows(const std::vector<std::uint8_t> &quads, const std::vector<std::uint8_t> &known,
                 const GroupTable &q, int w, Visit &&visit) {
  const int n = static_cast<int>(quads.size());
  const int groups = Groups > 0 ? Groups : (w + 3) / 4;
  const std::array<float, 2> *table = q.data();
  int p = 0;
  while (p + w <= n) {
    if (known[p] < w) {
      p++;
      continue;
    }
    for (const int last = p + known[p] - w; p <= last; p++) {
      const std::uint8_t *quad = quads.data() + p;
      float f = 0, r = 0;
      for (int g = 0; g < groups; g++) {
        const std::array<float, 2> &v = table[g * 256 + quad[4 * g]];
        f += v[0];
        r += v[1];
      }
      visit(p, f, r);
    }
  }
}

template <typename Visit>
void scanAnyWidth(const std::vector<std::uint8_t> &quads, const std::vector<std::uint8_t> &known,
                  const GroupTable &q, int w, Visit &&visit) {
  switch ((w + 3) / 4) {
    case 1: scanWindows<1>(quads, known, q, w, visit); break;
    case 2: scanWindows<2>(quads, known, q, w, visit); break;
    case 3: scanWindows<3>(quads, known, q, w, visit); break;
    case 4: scanWindows<4>(quads, known, q, w, visit); break;
    case 5: scanWindows<5>(quads, known, q, w, visit); break;
    case 6: scanWindows<6>(quads, known, q, w, visit); break;
    default: scanWindows<0>(quads, known, q, w, visit); break;
  }
}

}  // namespace

ScanSequences::ScanSequences(CodeSequences seqs) : codes_(std::move(seqs)) {
  quads_.resize(codes_.size());
  known_.resize(codes_.size());
  for (int i = 0; i < size(); i++) prepare(i);
}

long long ScanSequences::bases() const {
  long long n = 0;
  for (const std::vector<unsigned char> &s : codes_) n += static_cast<long long>(s.size());
  return n;
}

void ScanSequences::prepare(int seq) {
  const std::vector<unsigned char> &s = codes_[seq];
  const int n = static_cast<int>(s.size());
  std::vector<std::uint8_t> &quad = quads_[seq];
  std::vector<std::uint8_t> &known = known_[seq];
  quad.assign(n, 0);
  known.assign(n, 0);
  int run = 0;
  for (int p = n - 1; p >= 0; p--) {
    run = s[p] < 4 ? std::min(run + 1, 255) : 0;
    known[p] = static_cast<std::uint8_t>(run);
    int code = 0;
    // Bases past the end or unknown read as A: only columns past the
    // window's width, of weight 0, or windows that are skipped, read them.
    for (int j = 0; j < 4; j++) code = code * 4 + (p + j < n && s[p + j] < 4 ? s[p + j] : 0);
    quad[p] = static_cast<std::uint8_t>(code);
  }
}

void ScanSequences::mask(int seq, int pos, int w) {
  std::vector<unsigned char> &s = codes_[seq];
  const int end = std::min(static_cast<int>(s.size()), pos + w);
  for (int p = std::max(0, pos); p < end; p++) s[p] = 4;
  prepare(seq);
}

std::vector<ScoredWindow> ScanSequences::bestWindows(const ColumnMatrix &table,
                                                     bool bothStrands) const {
  const int w = static_cast<int>(table.size());
  const GroupTable q = groupTable(table);
  std::vector<ScoredWindow> best;
  best.reserve(codes_.size());
  // The scores first, the maximum after: a running maximum would chain
  // every window to the one before.
  std::vector<float> forward, reverse;
  for (int i = 0; i < size(); i++) {
    const int n = static_cast<int>(codes_[i].size());
    if (n < w) continue;
    forward.assign(n - w + 1, -INFINITY);
    reverse.assign(n - w + 1, -INFINITY);
    scanAnyWidth(quads_[i], known_[i], q, w, [&](int p, float f, float r) {
      forward[p] = f;
      reverse[p] = r;
    });
    float top = -INFINITY;
    for (float f : forward) top = std::max(top, f);
    if (bothStrands)
      for (float r : reverse) top = std::max(top, r);
    if (top == -INFINITY) continue;
    for (int p = 0; p <= n - w; p++) {
      if (forward[p] == top) {
        best.push_back({top, i, p, false});
        break;
      }
      if (bothStrands && reverse[p] == top) {
        best.push_back({top, i, p, true});
        break;
      }
    }
  }
  return best;
}

std::vector<ScoredWindow> ScanSequences::windowsAbove(const ColumnMatrix &table, bool bothStrands,
                                                      double threshold) const {
  const int w = static_cast<int>(table.size());
  const GroupTable q = groupTable(table);
  std::vector<ScoredWindow> found;
  for (int i = 0; i < size(); i++)
    scanAnyWidth(quads_[i], known_[i], q, w, [&](int p, float f, float r) {
      const bool reverse = bothStrands && r > f;
      const double score = reverse ? r : f;
      if (score >= threshold) found.push_back({score, i, p, reverse});
    });
  return found;
}

ColumnMatrix ScanSequences::countWindows(const std::vector<ScoredWindow> &windows, int w) const {
  return ::countWindows(codes_, windows, w);
}
