// The division of the runs over threads and the end of an analysis.
#include <gtest/gtest.h>

#include "driver/runs.h"

// Ranges are contiguous, cover every run once, and the earlier threads take
// the larger shares.
TEST(Runs, PartitionOverThreads) {
  using Ranges = std::vector<std::pair<int, int>>;
  struct Case {
    int trials, threads;
    Ranges expected;
  };
  const Case cases[] = {
      {10, 4, {{0, 3}, {3, 6}, {6, 8}, {8, 10}}},
      {7, 3, {{0, 3}, {3, 5}, {5, 7}}},
      {5, 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}},
      {4, 1, {{0, 4}}},
      {1, 1, {{0, 1}}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(partitionRuns(c.trials, c.threads), c.expected)
        << c.trials << " runs on " << c.threads << " threads";
}

// No run recorded a posterior: said with status 1, and no bestSolution
// announced.
TEST(Runs, NoBestRunIsAFailure) {
  EXPECT_EXIT(finishAnalysis("out/", -1e300, -100, false), testing::ExitedWithCode(1),
              "^No run recorded a posterior; out//bestSolution was not made\\.\n$");
}
