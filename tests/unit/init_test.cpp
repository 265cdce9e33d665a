// Random initialisation against a plain replay of its draws: the same seed
// word must give the same programs, the same sites and the same number of
// generator calls, whatever the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "common/random.h"
#include "model/init.h"
#include "models.h"

namespace {

using testsupport::RandomModelOptions;

// What the replay leaves behind for comparison: one program per sequence in I, one start per
// sequence and motif in z with -1 for no site, the number of generator calls, and the generator's
// state after the last of them.
struct Replay {
  std::vector<int> I;
  std::vector<std::vector<int>> z;
  std::uint64_t calls = 0;
  seedWord seeds = 0;
};

// The starting model's programs and sites, drawn straight from rand_r with
// the placement rule checked position by position.
Replay replayInitialisation(const FASTA &X, const structForAllConstants &allCons,
                            unsigned int seed) {
  Replay out;
  unsigned int s = seed;
  // Every draw goes through this lambda, so the count and the state in s advance together, redraws
  // and rejected starts included.
  auto next = [&] {
    out.calls++;
    return rand_r(&s);
  };
  const int N = X.num, m = allCons.m, w = allCons.initw;
  // All programs are drawn before any site. Mixing the two loops would hand the same random
  // numbers to different decisions.
  for (int i = 0; i < N; i++) out.I.push_back(next() % allCons.r);
  std::vector<int> order(m);
  // The order is filled once, outside the sequence loop, so each sequence shuffles the permutation
  // the previous one left. Resetting it per sequence would give other orders from the same draws.
  std::iota(order.begin(), order.end(), 0);
  for (int i = 0; i < N; i++) {
    // The shuffle runs down to t = 0, where the remainder is 0 and nothing moves, yet the draw is
    // spent: exactly m calls per sequence.
    for (int t = m - 1; t >= 0; t--) std::swap(order[t], order[next() % (t + 1)]);
    const int n = X.length[i];
    std::vector<bool> taken(n, false);
    std::vector<int> z(m, -1);
    for (int k : order) {
      double R;
      // Dividing by 2 to the 31st puts R in [0, 1), and a zero is drawn again. R is therefore
      // above 0, so zprob 0 refuses every motif and zprob 1 accepts every one.
      do R = next() / 2147483648.0;
      while (R == 0);
      // R is drawn before the length is looked at, so a sequence too short for a window still
      // costs that call. The test also keeps the modulus below positive: n = 5 and w = 8 would
      // give -2.
      if (!(R <= allCons.zprob) || n - w + 1 <= 0) continue;
      // After 19 refused starts the motif stays at -1 in this sequence.
      for (int attempt = 0; attempt < 19; attempt++) {
        const int start = next() % (n - w + 1);
        bool usable = true;
        // A code above 3 is no base, and a window touching one is refused, as is one touching a
        // position already taken.
        for (int p = start; p < start + w; p++)
          if (X.seq[i][p] > 3 || taken[p]) usable = false;
        if (!usable) continue;
        z[k] = start;
        // With n = 20, start 2 and w = 3, positions 2 to 4 are taken, and on two strands 17 to 15
        // as well, so a later window at 14 is refused.
        for (int p = start; p < start + w; p++) {
          taken[p] = true;
          if (X.revFlag == 1) taken[n - 1 - p] = true;  // the same bases on the other strand
        }
        break;
      }
    }
    out.z.push_back(z);
  }
  out.seeds = s;
  return out;
}

// Eighteen option sets: two strand settings, three shares of unknown bases and three width
// triples. The running seed also varies m, r and zprob.
std::vector<RandomModelOptions> variedOptions() {
  std::vector<RandomModelOptions> optionSets;
  unsigned int seed = 1;
  for (int rev : {1, 0})
    for (double nProbability : {0.0, 0.05, 0.3})
      for (auto [minw, initw, maxw] : {std::array{3, 3, 10}, {4, 8, 20}, {6, 12, 12}}) {
        RandomModelOptions options;
        options.rev = rev;
        options.nProbability = nProbability;
        options.minw = minw;
        options.initw = initw;
        options.maxw = maxw;
        options.length = 60;
        options.minLength = 0;  // some sequences hold no window at all
        options.m = 1 + static_cast<int>(seed % 6);
        // r is capped at 2 to the power m. Seed 6 gives m = 1 and asks for r = 3, which becomes 2.
        options.r = std::min(1 + static_cast<int>(seed % 4), 1 << options.m);
        options.zprob = seed % 5 == 0 ? 0.5 : 1.0;
        // The increment comes last, since m, r and zprob above are derived from the same seed
        // value.
        options.seed = seed++;
        optionSets.push_back(options);
      }
  return optionSets;
}

TEST(RandomInit, MatchesReplayOfItsDraws) {
  for (const RandomModelOptions &options : variedOptions()) {
    testsupport::RandomModelCase c = testsupport::buildRandomModel(options);
    // Each data set is initialised from two seed words, its own seed and a distant one: for seed 1
    // these are 1 and 7922.
    for (unsigned int seed : {options.seed, options.seed * 7919u + 3u}) {
      SCOPED_TRACE(testing::Message() << "options seed " << options.seed << " seed word " << seed
                                      << " rev " << options.rev << " m " << options.m);
      const Replay expected = replayInitialisation(c.X, c.allCons, seed);
      seedWord seeds = seed;
      const auto before = seeds.draws;
      modelStruct model = initializeRandomModel(c.X, c.allCons, seeds);
      EXPECT_EQ(seeds.draws - before, expected.calls);
      // The call count alone could agree while the numbers went astray, so the final generator
      // state is compared too.
      EXPECT_EQ(seeds, expected.seeds);
      EXPECT_EQ(model.I, expected.I);
      for (int i = 0; i < c.X.num; i++)
        for (int k = 0; k < options.m; k++) ASSERT_EQ(model.z[i][k], expected.z[i][k]) << i << " " << k;
    }
  }
}

TEST(RandomInit, SameSeedSameModel) {
  RandomModelOptions options;
  options.nProbability = 0.05;
  options.seed = 42;
  testsupport::RandomModelCase a = testsupport::buildRandomModel(options);
  testsupport::RandomModelCase b = testsupport::buildRandomModel(options);
  EXPECT_EQ(a.fasta, b.fasta);
  testsupport::expectSameModel(a.model, b.model);
  EXPECT_EQ(a.seeds, b.seeds);
  options.seed = 43;
  seedWord other = 43;
  // The new model is drawn on a's own sequences, so only the seed word can account for different
  // sites.
  modelStruct c = initializeRandomModel(a.X, a.allCons, other);
  EXPECT_NE(c.z, a.model.z);
}

TEST(RandomInit, NoSitesWithZeroProbability) {
  RandomModelOptions options;
  options.zprob = 0;
  options.m = 4;
  options.r = 3;
  seedWord seeds = 5;
  testsupport::RandomModelCase c = testsupport::buildRandomModel(options);
  const auto before = seeds.draws;
  modelStruct model = initializeRandomModel(c.X, c.allCons, seeds);
  // One program draw per sequence, then m for the shuffle and m uniforms.
  EXPECT_EQ(seeds.draws - before, static_cast<std::uint64_t>(12 + 12 * 4 * 2));
  EXPECT_EQ(model.totDenom, 0);
  for (int p = 0; p < 3; p++)
    for (int k = 0; k < 4; k++) {
      // gammaCounts[p] is one more than the number of sequences in program p. With no sites, each
      // of those sequences adds to VAcounts: five of them give 0.1 + 6 - 1 = 5.1, while VPcounts
      // stays at 0.1.
      EXPECT_NEAR(model.VAcounts[p][k], 0.1 + model.gammaCounts[p] - 1.0, 1e-12);
      EXPECT_NEAR(model.VPcounts[p][k], 0.1, 1e-12);
      EXPECT_EQ(model.partZ[k], 0.0);
    }
}

TEST(RandomInit, ProgramDraws) {
  RandomModelOptions options;
  options.r = 4;
  testsupport::RandomModelCase c = testsupport::buildRandomModel(options);
  seedWord seeds = 9;
  const auto before = seeds.draws;
  // The last argument limits the programs drawn from. With 1 each sequence gets program 0, yet
  // still spends a draw, and the first count is 12 sequences plus 1.
  initializeRandomIspecial(c.model, c.allCons, seeds, 1);
  EXPECT_EQ(seeds.draws - before, 12u);
  EXPECT_EQ(c.model.I, std::vector<int>(12, 0));
  EXPECT_EQ(c.model.gammaCounts, (std::vector<double>{13, 1, 1, 1}));

  // A second call starts the counts afresh: the first two sum to 12 + 2 = 14, where adding to the
  // earlier 13 and 1 would give 26.
  initializeRandomIspecial(c.model, c.allCons, seeds, 2);
  EXPECT_EQ(c.model.gammaCounts[2], 1.0);
  EXPECT_EQ(c.model.gammaCounts[3], 1.0);
  EXPECT_EQ(c.model.gammaCounts[0] + c.model.gammaCounts[1], 14.0);
  for (int p : c.model.I) EXPECT_LT(p, 2);
}

// A window whose background probability is 1 brings totDenom to 0.
TEST(RandomInit, WarnsWhenBackgroundSumReachesZero) {
  auto allCons = testsupport::settingsFor(RandomModelOptions{});
  // The other strand would read as a run of A, so a single strand keeps T the only base.
  allCons.rev = 0;
  allCons.m = 1;
  allCons.r = 1;
  FASTA X = testsupport::storeFromSequences({"TTTTTTTTTTTT"}, allCons);
  seedWord seeds = 3;
  testing::internal::CaptureStdout();
  modelStruct model = initializeRandomModel(X, allCons, seeds);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "debug470");
  // The message does not stop the run, and the site is placed all the same.
  EXPECT_NE(model.z[0][0], -1);
}

}  // namespace
