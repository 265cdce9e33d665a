// The run's draws: binary search over running sums, the weighted and uniform
// draws, the permutation, and the order in which they consume the generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "common/random.h"
#include "common/simd.h"

namespace {

TEST(BinarySearchSample, FirstEntryAtLeastValue) {
  const double sums[] = {0.2, 0.5, 0.5, 1.0};
  struct Case {
    double value;
    int expected;
  } cases[] = {{0.5, 1}, {0.2, 0}, {0.1, 0}, {0.7, 3}, {1.5, 4}, {0.3, 1}, {1.0, 3}, {0.0, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(binarySearchSample(c.value, sums, 0, 4), c.expected) << "value " << c.value;
  EXPECT_EQ(binarySearchSample(0.5, sums, 3, 3), 3);  // empty range
  // A long run of equal entries still gives the first of them.
  std::vector<double> flat(101, 0.25);
  flat.back() = 1.0;
  EXPECT_EQ(binarySearchSample(0.25, flat.data(), 0, 101), 0);
  EXPECT_EQ(binarySearchSample(0.26, flat.data(), 0, 101), 100);
}

TEST(WeightedDraw, NeverChoosesZeroWeightAndFollowsWeights) {
  seedWord seeds = 12345;
  const int draws = 20000;
  std::vector<int> hits(4, 0);
  for (int t = 0; t < draws; t++) {
    double q[] = {0, 2, 0, 2};
    hits[weightedDraw(q, 4, 4, seeds)]++;
  }
  EXPECT_EQ(hits[0], 0);
  EXPECT_EQ(hits[2], 0);
  // Slot 1 is a fair coin against slot 3: within 5 sigma.
  EXPECT_NEAR(hits[1], draws / 2.0, 5 * std::sqrt(draws * 0.25)) << "seed 12345";

  std::vector<int> counts(4, 0);
  for (int t = 0; t < draws; t++) {
    double q[] = {1, 2, 3, 4};
    int slot = weightedDraw(q, 4, 10, seeds);
    ASSERT_GE(slot, 0);
    ASSERT_LT(slot, 4);
    counts[slot]++;
  }
  for (int s = 0; s < 4; s++) {
    const double p = (s + 1) / 10.0;
    EXPECT_NEAR(counts[s], draws * p, 5 * std::sqrt(draws * p * (1 - p))) << "slot " << s;
  }
}

TEST(WeightedDraw, RunningSumsInPlace) {
  seedWord seeds = 7;
  double q[] = {1, 0, 3};
  weightedDraw(q, 3, 4, seeds);
  EXPECT_DOUBLE_EQ(q[0], 0.25);
  EXPECT_DOUBLE_EQ(q[1], 0.25);
  EXPECT_DOUBLE_EQ(q[2], 1.0);
}

// Draw for draw the slot and the generator state of weightedDraw, on weights
// with zeros (leading, trailing, in runs), ties, a single slot, lengths on
// either side of a block, and a total a little below the weights' sum, so
// that the draw may lie above every running sum; q stays as it was.
TEST(DrawProportional, TakesTheSlotOfTheWeightedDraw) {
  std::mt19937 rng(21);
  seedWord a = 5, b = 5;
  for (int trial = 0; trial < 3000; trial++) {
    const int n = 1 + static_cast<int>(rng() % 70);
    std::vector<double> q(n);
    double Q = 0;
    for (double &v : q) {
      const unsigned kind = rng() % 4;
      v = kind == 0 ? 0.0 : kind == 1 ? 1.0 : std::ldexp(static_cast<double>(rng() % 1000), -(int)(rng() % 40));
      Q += v;
    }
    if (Q == 0) continue;
    if (trial % 5 == 0) Q *= 1 - 1e-9;
    std::vector<double> sums = q;
    const int expected = weightedDraw(sums.data(), n, Q, a);
    const std::vector<double> before = q;
    ASSERT_EQ(drawProportional(q.data(), n, Q, b), expected) << "trial " << trial;
    ASSERT_EQ(a, b);
    ASSERT_EQ(q, before);
  }
}

// The block-wise draw takes the slot of the weighted draw from the same one
// draw on these weights (a draw within rounding of a boundary, which could
// differ, has a chance near 1e-15 per draw), never a zero weight, and stays
// in 0 .. n.
TEST(DrawInBlocks, TakesTheSlotOfTheWeightedDraw) {
  std::mt19937 rng(8);
  seedWord a = 11, b = 11;
  for (int trial = 0; trial < 5000; trial++) {
    const int n = 1 + static_cast<int>(rng() % 90);
    std::vector<double> q(n);
    double Q = 0;
    for (double &v : q) {
      const unsigned kind = rng() % 3;
      v = kind == 0 ? 0.0 : std::ldexp(1.0 + rng() % 1000, -static_cast<int>(rng() % 30));
      Q += v;
    }
    if (Q == 0) continue;
    std::vector<double> sums = q;
    const int expected = weightedDraw(sums.data(), n, Q, a);
    const int slot = drawInBlocks(q.data(), n, Q, b);
    ASSERT_EQ(slot, expected) << "trial " << trial;
    ASSERT_LT(slot, n) << "trial " << trial;
    ASSERT_GT(q[slot], 0) << "trial " << trial;
    ASSERT_EQ(a, b);
  }
}

// The block sums in AVX2 registers give the scalar tree's bits, on weights
// whose sums round, so that another association would show.
TEST(DrawInBlocks, VectorBlockSumsGiveTheScalarBits) {
  if (!avx2Available()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> weight(0.0, 1.0);
  for (int trial = 0; trial < 20000; trial++) {
    double b[16];
    for (double &v : b) v = weight(rng) * std::ldexp(1.0, -static_cast<int>(rng() % 40));
    ASSERT_EQ(std::bit_cast<std::uint64_t>(blockSumScalar(b)),
              std::bit_cast<std::uint64_t>(blockSumAvx2(b)))
        << "trial " << trial;
  }
}

// Every draw is one rand_r value on the run's seed word, in a fixed order.
TEST(Draws, ConsumeTheGeneratorInOrder) {
  seedWord seeds = 99;
  unsigned int reference = 99;
  const auto before = seeds.draws;

  EXPECT_EQ(randomInt(seeds, 7), rand_r(&reference) % 7);
  double expectedR;
  do expectedR = rand_r(&reference) / 2147483648.0;
  while (expectedR == 0);
  EXPECT_EQ(uniformDraw(seeds), expectedR);

  // The permutation: j = rand mod (i + 1) for i from n - 1 down to 0.
  std::vector<int> order(6), expected(6);
  std::iota(order.begin(), order.end(), 0);
  std::iota(expected.begin(), expected.end(), 0);
  randomPermute(order.data(), 6, seeds);
  for (int i = 5; i >= 0; i--) std::swap(expected[i], expected[rand_r(&reference) % (i + 1)]);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(seeds, reference);
  EXPECT_EQ(seeds.draws - before, 1u + 1u + 6u);

  double q[] = {1, 1};
  weightedDraw(q, 2, 2, seeds);
  EXPECT_EQ(seeds.draws - before, 9u);
}

TEST(Draws, UniformDrawInOpenInterval) {
  seedWord seeds = 1;
  for (int t = 0; t < 10000; t++) {
    double r = uniformDraw(seeds);
    ASSERT_GT(r, 0);
    ASSERT_LT(r, 1);
  }
}

TEST(Draws, PermutationOfOne) {
  seedWord seeds = 3;
  int one[] = {42};
  const auto before = seeds.draws;
  randomPermute(one, 1, seeds);
  EXPECT_EQ(one[0], 42);
  EXPECT_EQ(seeds.draws - before, 1u);  // the draw for i = 0 is still made
}

}  // namespace
