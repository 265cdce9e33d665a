// The tally of sites over sweeps and the model it gives.
#include <gtest/gtest.h>

#include "learning/posterior_sites.h"
#include "model/consistency.h"
#include "models.h"

using namespace testsupport;

TEST(PosteriorSites, APlaceHeldOnEitherStrandCountsOnceAndMakesTheModel) {
  structForAllConstants allCons = smallSettings(2, 2, 1, 4, 4, 6);
  allCons.minsites = 0;
  FASTA X = storeFromSequences({"ACGTTGCAAGTCCATG", "TTGACCATGGTACCAA", "GGGTACCCATTTAACG"},
                               allCons);
  const int w = 4, fwd = 3;
  const int rev = X.length[0] - fwd - w;  // the same place on the other strand
  // Sequence 0: forward, reverse, none; sequence 1 always at 5; sequence 2
  // once at 7, and in programs 1, 1, 0.
  const std::vector<std::vector<std::vector<int>>> states = {
      {{fwd, -1}, {5, -1}, {-1, -1}}, {{rev, -1}, {5, -1}, {-1, -1}}, {{-1, -1}, {5, -1}, {7, -1}}};
  const std::vector<std::vector<int>> programs = {{0, 0, 1}, {0, 0, 1}, {0, 0, 0}};
  siteTally tally;
  modelStruct last;
  for (std::size_t t = 0; t < states.size(); t++) {
    modelStruct m = modelFromStarts(X, allCons, states[t], programs[t], {w, w});
    if (t == 0) tally.reset(m);
    tally.record(X, m);
    last = m;
  }
  EXPECT_EQ(tally.sweeps(), 3);
  const siteTally::place p = tally.mostHeld(X, 0, 0, w);
  EXPECT_EQ(p.start, fwd);  // one sweep of two on the reverse strand: not most
  EXPECT_DOUBLE_EQ(p.share, 2.0 / 3);
  EXPECT_DOUBLE_EQ(tally.presence(0, 0), 2.0 / 3);
  EXPECT_EQ(tally.mostHeld(X, 2, 0, w).start, 7);
  EXPECT_EQ(tally.mostHeldProgram(2), 1);

  // Held 2/3 + 1 + 1/3 = 2 sites on average: the two most often held.
  modelStruct shape = modelFromStarts(X, allCons, states[0], programs[0], {w, w});
  modelStruct m = posteriorModel(X, shape, tally, allCons);
  EXPECT_EQ(m.z[0][0], fwd);
  EXPECT_EQ(m.z[1][0], 5);
  EXPECT_EQ(m.z[2][0], -1);
  EXPECT_EQ(m.I[2], 1);
  EXPECT_EQ(checkConsistency(X, m, allCons), 1);
}
