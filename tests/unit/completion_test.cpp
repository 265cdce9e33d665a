#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "driver/completion.h"
#include "driver/run_worker.h"

namespace {

void renameOnly(int, const std::string &from, const std::string &to) {
  ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0);
}

std::string freshDirectory() {
  char name[] = "/tmp/cisprog_completion_XXXXXX";
  return mkdtemp(name);
}

}  // namespace

// The marker gives back the exact double, which printing with six decimals
// would not, and anything short of a whole marker is no marker.
TEST(Completion, MarkerKeepsThePosteriorExactlyAndRefusesAPartialOne) {
  const std::string D = freshDirectory();
  const completionRecord written{7, 0.1 + 0.2 - 1e3, {0x0123456789abcdefULL, 42}};
  writeCompletion(D, written, renameOnly);
  std::optional<completionRecord> read = readCompletion(D);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->run, 7);
  EXPECT_EQ(read->posterior, written.posterior);
  EXPECT_TRUE(read->identity == written.identity);

  const std::string whole = *readWholeFile(D + "/" + kCompletionFile);
  for (std::size_t n : {std::size_t{0}, std::size_t{5}, whole.size() / 2, whole.size() - 2}) {
    std::ofstream(D + "/" + kCompletionFile, std::ios::trunc) << whole.substr(0, n);
    EXPECT_FALSE(readCompletion(D)) << "a marker cut to " << n << " bytes";
  }
  std::ofstream(D + "/" + kCompletionFile, std::ios::trunc) << whole << "more\n";
  EXPECT_FALSE(readCompletion(D)) << "a marker with more after it";
  std::remove((D + "/" + kCompletionFile).c_str());
  EXPECT_FALSE(readCompletion(D)) << "no marker";
  rmdir(D.c_str());
}

TEST(Completion, OnlyTheThreadLineIsDropped) {
  EXPECT_EQ(withoutThreadLine("Number of distinct runs: 10\nWill use 3 cores\nWill use 7 as the "
                              "primary seed for the random number generator\n"),
            "Number of distinct runs: 10\nWill use 7 as the primary seed for the random number "
            "generator\n");
}

// The best run does not depend on the order runs are offered in: the
// highest posterior, of equal ones the lowest run, never one that is not a
// number.
TEST(Completion, BestRunWhateverTheOrder) {
  struct Case {
    std::vector<std::pair<double, int>> offers;
    int bestRun;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {{{1.0, 0}, {2.0, 1}, {1.5, 2}}, 1},
      {{{2.0, 3}, {2.0, 1}, {2.0, 2}}, 1},
      {{{2.0, 1}, {2.0, 3}}, 1},
      {{{nan, 0}, {-5.0, 1}, {nan, 2}}, 1},
      {{{nan, 0}}, -100},
  };
  for (const Case &c : cases) {
    globalBestRecord best;
    for (auto [posterior, run] : c.offers) best.offer(posterior, run);
    EXPECT_EQ(best.bestRun, c.bestRun);
  }
}
