// Window weights: the AVX2 and AVX-512 paths give the scalar path's bits,
// weight for weight and in the sums, on random inputs at every width, with N runs and
// with products small enough to take the careful branch.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "common/simd.h"
#include "sampler/window_weights.h"

namespace {

TEST(WindowWeights, VectorPathsGiveTheScalarBits) {
  if (!avx2Available()) GTEST_SKIP() << "no AVX2 on this processor";
  const bool avx512 = avx512Available();
  std::mt19937 rng(3);
  for (int trial = 0; trial < 400; trial++) {
    const int n = 1 + static_cast<int>(rng() % 300);
    const int w = 1 + static_cast<int>(rng() % 40);
    std::vector<unsigned char> codes(n);
    for (auto &c : codes) c = static_cast<unsigned char>(rng() % 4);
    // N runs: code 4, and noN counting the usable stretch from each position.
    if (trial % 2)
      for (int r = 0; r < 3; r++) {
        const int at = static_cast<int>(rng() % n);
        for (int t = at; t < std::min(n, at + 1 + static_cast<int>(rng() % 6)); t++) codes[t] = 4;
      }
    std::vector<std::uint8_t> noN(n);
    for (int i = n - 1; i >= 0; i--)
      noN[i] = static_cast<std::uint8_t>(codes[i] == 4 ? 0 : 1 + (i + 1 < n ? noN[i + 1] : 0));
    std::vector<double> freq(4 * w);
    for (double &f : freq) f = (1 + rng() % 1000) / 1000.0;
    // Tiny frequencies now and then push products below the careful bound.
    if (trial % 7 == 0) freq[rng() % freq.size()] = 0x1p-970;
    std::vector<double> back(n);
    for (double &b : back) b = (1 + rng() % 1000) / 4000.0;
    if (trial % 11 == 0) back[rng() % n] = 0x1p-980;
    std::vector<std::uint64_t> pairs(n);
    fillPairCodes(codes.data(), n, pairs.data());
    const int windows = std::max(n - w + 1, 0);
    const windowInputs in{freq.data(), codes.data(), pairs.data(), noN.data(), back.data(), w,
                          windows};
    std::vector<double> scalar(n, -1.0);
    const windowSums a = weighWindowsScalar(in, scalar.data());
    for (const auto path : {weighWindowsAvx2, weighWindowsAvx512}) {
      if (path == weighWindowsAvx512 && !avx512) continue;
      std::vector<double> vector(n, -1.0);
      const windowSums b = path(in, vector.data());
      const char *name = path == weighWindowsAvx2 ? "AVX2" : "AVX-512";
      for (int i = 0; i < windows; i++)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(scalar[i]),
                  std::bit_cast<std::uint64_t>(vector[i]))
            << name << ", trial " << trial << " width " << w << " window " << i;
      ASSERT_EQ(a.sum, b.sum) << name << ", trial " << trial;
      ASSERT_EQ(a.missing, b.missing) << name << ", trial " << trial;
      ASSERT_EQ(a.plainHolds, b.plainHolds) << name << ", trial " << trial;
    }
  }
}

// The same for the windows' background products, at every width and for
// window counts on either side of the vector groups, and for the clearing of
// the windows that hold an N.
TEST(WindowWeights, VectorBackgroundProductsGiveTheScalarBits) {
  if (!avx2Available()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(4);
  for (int trial = 0; trial < 300; trial++) {
    const int n = 1 + static_cast<int>(rng() % 120);
    const int w = 1 + static_cast<int>(rng() % 40);
    std::vector<double> back(n);
    for (double &b : back) b = (1 + rng() % 1000) / 4000.0;
    const int windows = std::max(n - w + 1, 0);
    std::vector<double> scalar(n, -1.0), vector(n, -1.0), vector8(n, -1.0);
    windowBackgroundProductsScalar(back.data(), w, windows, scalar.data());
    windowBackgroundProductsAvx2(back.data(), w, windows, vector.data());
    ASSERT_EQ(scalar, vector) << "AVX2, trial " << trial << " width " << w;
    if (!avx512Available()) continue;
    windowBackgroundProductsAvx512(back.data(), w, windows, vector8.data());
    ASSERT_EQ(scalar, vector8) << "AVX-512, trial " << trial << " width " << w;
    // The windows that hold an N, cleared alike.
    std::vector<std::uint8_t> noN(n);
    for (std::uint8_t &c : noN) c = static_cast<std::uint8_t>(rng() % (2 * w + 1));
    clearUnusableWindowsScalar(noN.data(), w, windows, scalar.data());
    clearUnusableWindowsAvx512(noN.data(), w, windows, vector8.data());
    ASSERT_EQ(scalar, vector8) << "AVX-512 clearing, trial " << trial << " width " << w;
  }
}

// Several widths in one pass give each width's products as the one-width
// path makes them, for sets of widths with and without neighbours and
// sequences shorter than the widest (whose windows are then none).
TEST(WindowWeights, BackgroundProductsOfSeveralWidthsGiveEachWidthsBits) {
  std::mt19937 rng(8);
  for (int trial = 0; trial < 300; trial++) {
    const int n = 1 + static_cast<int>(rng() % 150);
    std::vector<double> back(n);
    for (double &b : back) b = (1 + rng() % 1000) / 4000.0;
    std::vector<int> widths;
    for (int w = 1; w <= 40; w++)
      if (rng() % 8 == 0) widths.push_back(w);
    if (widths.empty()) widths.push_back(1 + static_cast<int>(rng() % 40));
    const int count = static_cast<int>(widths.size());
    std::vector<std::vector<double>> scalar(count, std::vector<double>(n, -1.0)),
        vector = scalar;
    std::vector<double *> outScalar, outVector;
    for (int k = 0; k < count; k++) {
      outScalar.push_back(scalar[k].data());
      outVector.push_back(vector[k].data());
    }
    windowBackgroundProductsOfWidthsScalar(back.data(), n, widths.data(), count,
                                           outScalar.data());
    for (int k = 0; k < count; k++) {
      std::vector<double> one(n, -1.0);
      windowBackgroundProductsScalar(back.data(), widths[k], std::max(n - widths[k] + 1, 0),
                                     one.data());
      ASSERT_EQ(one, scalar[k]) << "scalar, trial " << trial << " width " << widths[k];
    }
    if (!avx512Available()) continue;
    windowBackgroundProductsOfWidthsAvx512(back.data(), n, widths.data(), count,
                                           outVector.data());
    for (int k = 0; k < count; k++)
      ASSERT_EQ(scalar[k], vector[k]) << "AVX-512, trial " << trial << " width " << widths[k];
  }
}

// Column frequencies from a motif's four count rows: the AVX-512 path gives
// the scalar path's bits, at every width, with counts that are not positive.
TEST(WindowWeights, VectorColumnFrequenciesGiveTheScalarBits) {
  if (!avx512Available()) GTEST_SKIP() << "no AVX-512 on this processor";
  std::mt19937 rng(6);
  for (int w = 1; w <= 40; w++) {
    std::vector<double> rows(4 * 40);
    for (double &c : rows) c = (static_cast<int>(rng() % 7) - 1) + 0.1 * (rng() % 10);
    rows[rng() % rows.size()] = -0.0;
    rows[rng() % rows.size()] = std::nan("");
    const double *const counts[4] = {rows.data(), rows.data() + 40, rows.data() + 80,
                                     rows.data() + 120};
    std::vector<double> scalar(4 * w + 1, -1.0), vector = scalar;
    columnFrequenciesScalar(counts, 7.3, w, scalar.data());
    columnFrequenciesAvx512(counts, 7.3, w, vector.data());
    for (std::size_t t = 0; t < scalar.size(); t++)
      ASSERT_EQ(std::bit_cast<std::uint64_t>(scalar[t]), std::bit_cast<std::uint64_t>(vector[t]))
          << "width " << w << " entry " << t;
  }
}

}  // namespace
