// The window scans read four bases at a time against a plain reference that
// adds one column after another: the same best windows (ties to the left,
// the forward strand first; scores to 1e-4, so a palindromic window, whose
// strands score the same, may come on either), the same windows above a
// threshold, nothing across an unknown or masked base.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "search/window_scan.h"

namespace {

ColumnMatrix randomTable(std::mt19937 &rng, int w) {
  std::uniform_real_distribution<double> u(-2, 2);
  ColumnMatrix table(w);
  for (auto &col : table)
    for (double &v : col) v = u(rng);
  return table;
}

// The score of every window of w known bases on the requested strand, NAN
// where the window meets an unknown base or runs past the end.
double plainScore(const std::vector<unsigned char> &s, const ColumnMatrix &table, int p,
                  bool reverse) {
  const int w = static_cast<int>(table.size());
  if (p + w > static_cast<int>(s.size())) return NAN;
  double score = 0;
  for (int j = 0; j < w; j++) {
    const unsigned char c = reverse ? s[p + w - 1 - j] : s[p + j];
    if (c > 3) return NAN;
    score += table[j][reverse ? 3 - c : c];
  }
  return score;
}

CodeSequences randomCodes(std::mt19937 &rng, int count) {
  CodeSequences seqs(count);
  for (auto &s : seqs) {
    s.resize(rng() % 60);
    for (unsigned char &c : s) c = static_cast<unsigned char>(rng() % 23 == 0 ? 4 : rng() % 4);
  }
  return seqs;
}

TEST(WindowScan, BestAndAboveWindowsAreThePlainOnes) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 60; trial++) {
    const int w = 1 + trial % 24;
    const bool both = trial % 3 != 0;
    SCOPED_TRACE(testing::Message() << "width " << w << " both " << both);
    CodeSequences codes = randomCodes(rng, 12);
    // Ties: a few tables of whole numbers on a two-letter alphabet.
    ColumnMatrix table = randomTable(rng, w);
    if (trial % 5 == 0)
      for (auto &col : table)
        for (double &v : col) v = std::round(v);
    ScanSequences seqs(codes);
    if (trial % 4 == 0 && !codes[0].empty()) {
      seqs.mask(0, static_cast<int>(codes[0].size()) / 3, 5);
      for (int p = static_cast<int>(codes[0].size()) / 3;
           p < static_cast<int>(codes[0].size()) / 3 + 5 && p < static_cast<int>(codes[0].size());
           p++)
        codes[0][p] = 4;
    }

    std::vector<ScoredWindow> expected;
    std::vector<ScoredWindow> above;
    const double threshold = 0.5 * w;
    for (int i = 0; i < static_cast<int>(codes.size()); i++) {
      ScoredWindow top{-INFINITY, i, -1, false};
      for (int p = 0; p < static_cast<int>(codes[i].size()); p++) {
        const double f = plainScore(codes[i], table, p, false);
        const double r = both ? plainScore(codes[i], table, p, true) : NAN;
        if (f > top.score) top = {f, i, p, false};
        if (r > top.score) top = {r, i, p, true};
        const double better = std::isnan(r) || f >= r ? f : r;
        if (better >= threshold) above.push_back({std::isnan(r) ? 0 : f - r, i, p, !(std::isnan(r) || f >= r)});
      }
      if (top.pos >= 0) expected.push_back(top);
    }

    const std::vector<ScoredWindow> best = seqs.bestWindows(table, both);
    ASSERT_EQ(best.size(), expected.size());
    for (std::size_t k = 0; k < best.size(); k++) {
      EXPECT_EQ(best[k].seq, expected[k].seq);
      EXPECT_EQ(best[k].pos, expected[k].pos) << "sequence " << best[k].seq;
      const std::vector<unsigned char> &s = codes[best[k].seq];
      const double strands =
          plainScore(s, table, best[k].pos, false) - plainScore(s, table, best[k].pos, true);
      if (!both || std::fabs(strands) > 1e-4) {
        EXPECT_EQ(best[k].reverse, expected[k].reverse) << "sequence " << best[k].seq;
      }
      EXPECT_NEAR(best[k].score, expected[k].score, 1e-4);
    }
    const std::vector<ScoredWindow> found = seqs.windowsAbove(table, both, threshold);
    ASSERT_EQ(found.size(), above.size());
    for (std::size_t k = 0; k < found.size(); k++) {
      EXPECT_EQ(found[k].pos, above[k].pos);
      if (std::fabs(above[k].score) > 1e-4) {
        EXPECT_EQ(found[k].reverse, above[k].reverse);
      }
    }
  }
}

TEST(WindowScan, CountsReadTheReverseStrandAsItsComplement) {
  // ACGTT: forward A C G T T; its reverse complement A A C G T.
  ScanSequences seqs(CodeSequences{{0, 1, 2, 3, 3}});
  const ColumnMatrix counts = seqs.countWindows({{0, 0, 0, false}, {0, 0, 0, true}}, 5);
  const ColumnMatrix expected = {{2, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 2}};
  EXPECT_EQ(counts, expected);
}

}  // namespace
