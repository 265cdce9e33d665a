// Informative cores and the similarity of motif matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "search/motif_core.h"

namespace {

// Site counts of n sites that read `letters` (N: a flat column).
ColumnMatrix fromLetters(const std::string &letters, double n) {
  ColumnMatrix m;
  for (char c : letters) {
    std::string bases = "ACGT";
    std::size_t b = bases.find(c);
    if (b == std::string::npos)
      m.push_back({n / 4, n / 4, n / 4, n / 4});
    else {
      std::array<double, 4> col{0, 0, 0, 0};
      col[b] = n;
      m.push_back(col);
    }
  }
  return m;
}

TEST(ColumnInformation, SmallSampleCorrectionAndBounds) {
  const double correction20 = 3.0 / (2.0 * std::log(2.0) * 20);
  EXPECT_NEAR(columnInformation({20, 0, 0, 0}), 2.0 - correction20, 1e-12);
  EXPECT_NEAR(columnInformation({10, 10, 0, 0}), 1.0 - correction20, 1e-12);
  EXPECT_EQ(columnInformation({5, 5, 5, 5}), 0.0);  // corrected below 0
  EXPECT_EQ(columnInformation({0, 0, 0, 0}), 0.0);
  // Few sites: a conserved column of 2 sites holds no more than 0.92 bits.
  EXPECT_LT(columnInformation({2, 0, 0, 0}), 1.0);
}

TEST(InformativeCore, TrimsFlanksButKeepsInnerWeakColumns) {
  // Flat flanks, a flat column inside: the core runs from the first to the
  // last informative column, the inner flat one included.
  ColumnMatrix m = fromLetters("NNACNGTNNN", 30);
  MotifCore core = informativeCore(m);
  EXPECT_EQ(core.first, 2);
  EXPECT_EQ(core.last, 6);
  EXPECT_NEAR(core.bits, 4 * columnInformation({30, 0, 0, 0}), 1e-9);
  EXPECT_EQ(coreColumns(m, core).size(), 5u);

  MotifCore flat = informativeCore(fromLetters("NNNN", 30));
  EXPECT_EQ(flat.first, 0);
  EXPECT_EQ(flat.last, 3);
}

TEST(AlignMotifs, FindsOffsetAndStrand) {
  ColumnMatrix a = fromLetters("TTGACGTCATGCAA", 20);
  // b is columns 3..10 of a on the other strand.
  ColumnMatrix b = reverseComplement(ColumnMatrix(a.begin() + 3, a.begin() + 11));
  MotifAlignment al = alignMotifs(a, b, 6);
  EXPECT_NEAR(al.correlation, 1.0, 1e-12);
  EXPECT_TRUE(al.reverse);
  EXPECT_EQ(al.offset, 3);
  EXPECT_EQ(al.overlap, 8);
  EXPECT_TRUE(similarCores(a, b));
}

TEST(SimilarCores, NeedsSixColumnsAndHighCorrelation) {
  ColumnMatrix a = fromLetters("ACGTTGCA", 20);
  EXPECT_FALSE(similarCores(a, fromLetters("ACGTT", 20)));         // overlap 5 at most
  EXPECT_FALSE(similarCores(a, fromLetters("CATGGCAT", 20)));      // unrelated
  EXPECT_FALSE(similarCores(a, fromLetters("NNNNNNNN", 20)));      // flat
  // One column in eight replaced: a mean correlation of 7/8 - 1/24.
  EXPECT_FALSE(similarCores(a, fromLetters("ACGTAGCA", 20)));
  // One in sixteen: 15/16 - 1/48, similar.
  EXPECT_TRUE(similarCores(fromLetters("ACGTTGCATTGCAGTC", 20),
                           fromLetters("ACGTTGCATTGCAGTA", 20)));
}

}  // namespace
