// Program weights: the AVX2 and AVX-512 paths give the scalar path's bits,
// program for program, on random counts for every block and motif count
// around the register widths, with weights that leave the plain range.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "common/simd.h"
#include "sampler/program_weights.h"

namespace {

TEST(ProgramWeights, VectorPathsGiveTheScalarBits) {
  const bool avx2 = avx2Available(), avx512 = avx512Available();
  if (!avx2) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(5);
  for (int trial = 0; trial < 2000; trial++) {
    const int programs = 1 + static_cast<int>(rng() % 20);
    const int motifs = 1 + static_cast<int>(rng() % 40);
    // Rows may be wider than the motifs read, and more rows than weighed.
    const int stride = motifs + static_cast<int>(rng() % 3);
    const int rows = programs + static_cast<int>(rng() % 3);
    std::uniform_real_distribution<double> count(0.1, 400.0);
    std::vector<double> gamma(rows), VA(static_cast<std::size_t>(rows) * stride),
        VP(VA.size());
    for (double &g : gamma) g = count(rng);
    for (double &v : VA) v = count(rng);
    for (double &v : VP) v = count(rng);
    // Now and then a factor that pushes a product out of the plain range,
    // or a program that no sequence agrees with.
    if (trial % 5 == 0) VP[rng() % VP.size()] = 0x1p-950;
    if (trial % 7 == 0) VA[rng() % VA.size()] = 0x1p+950;
    if (trial % 11 == 0) gamma[rng() % programs] = 0;
    std::vector<int> z(motifs);
    for (int &s : z) s = static_cast<int>(rng() % 3) - 1;
    const programInputs in{gamma.data(), VA.data(), VP.data(), z.data(),
                           stride,       motifs,    programs};
    // Slots past the programs must stay as they were.
    std::vector<double> scalar(programs + 1, -1.0), vector2 = scalar, vector8 = scalar;
    programWeightsScalar(in, scalar.data());
    programWeightsAvx2(in, vector2.data());
    if (avx512) programWeightsAvx512(in, vector8.data());
    for (int p = 0; p <= programs; p++) {
      const auto bits = std::bit_cast<std::uint64_t>(scalar[p]);
      ASSERT_EQ(bits, std::bit_cast<std::uint64_t>(vector2[p]))
          << "AVX2, trial " << trial << " program " << p << " of " << programs;
      if (avx512) {
        ASSERT_EQ(bits, std::bit_cast<std::uint64_t>(vector8[p]))
            << "AVX-512, trial " << trial << " program " << p << " of " << programs;
      }
    }
  }
}

// The scalar path against the weight written out: one chain of agreeing
// counts, one of totals, in motif order, then the quotient.
TEST(ProgramWeights, ScalarPathIsTheQuotientOfTheTwoChains) {
  const std::vector<double> gamma{3.5, 1.25};
  const std::vector<double> VA{2.1, 5.1, 0.1, 1.1}, VP{1.1, 0.1, 3.1, 4.1};
  const std::vector<int> z{7, -1};
  std::vector<double> w(2);
  programWeightsScalar({gamma.data(), VA.data(), VP.data(), z.data(), 2, 2, 2}, w.data());
  EXPECT_EQ(w[0], (3.5 * 1.1 * 5.1) / ((2.1 + 1.1) * (5.1 + 0.1)));
  EXPECT_EQ(w[1], (1.25 * 3.1 * 1.1) / ((0.1 + 3.1) * (1.1 + 4.1)));
}

}  // namespace
