// The best windows: the AVX-512 path finds the scalar path's windows with the
// same score bits, on random sequences with runs of unknown bases, at every
// width around the register's eight windows, on one strand and on both, and
// with ties between strands and positions.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "common/simd.h"
#include "search/best_windows.h"

namespace {

void expectSameWindows(const CodeSequences &seqs, bool both, const ColumnMatrix &table,
                       const char *what) {
  const std::vector<ScoredWindow> a = bestWindowsScalar(seqs, both, table);
  const std::vector<ScoredWindow> b = bestWindowsAvx512(seqs, both, table);
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t t = 0; t < a.size(); t++) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(a[t].score), std::bit_cast<std::uint64_t>(b[t].score))
        << what << ", window " << t;
    ASSERT_EQ(a[t].seq, b[t].seq) << what;
    ASSERT_EQ(a[t].pos, b[t].pos) << what;
    ASSERT_EQ(a[t].reverse, b[t].reverse) << what;
  }
}

TEST(BestWindows, VectorPathFindsTheScalarWindows) {
  if (!avx512Available()) GTEST_SKIP() << "no AVX-512 on this processor";
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> odds(-3.0, 2.0);
  for (int trial = 0; trial < 300; trial++) {
    const int w = 1 + static_cast<int>(rng() % 30);
    CodeSequences seqs(1 + rng() % 8);
    for (auto &s : seqs) {
      s.resize(rng() % 200);
      for (auto &c : s) c = static_cast<unsigned char>(rng() % 4);
      if (trial % 2)
        for (int r = 0; r < 3 && !s.empty(); r++) {
          const std::size_t at = rng() % s.size();
          for (std::size_t t = at; t < std::min(s.size(), at + 1 + rng() % 5); t++) s[t] = 4;
        }
    }
    ColumnMatrix table(w);
    for (auto &column : table)
      for (double &v : column) v = odds(rng);
    const bool both = trial % 3 != 0;
    expectSameWindows(seqs, both, table, both ? "both strands" : "forward");
    // A table of a few values: many windows tie, on either strand.
    for (auto &column : table)
      for (double &v : column) v = static_cast<double>(rng() % 2);
    expectSameWindows(seqs, both, table, "ties");
  }
}

}  // namespace
