// The program directory and the adjustments after parsing.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>

#include "driver/options.h"
#include "test_store.h"

TEST(ProgramDirectory, CutAtLastSlashElseRunningExecutable) {
  EXPECT_EQ(programDirectory("./bin/prog"), "./bin");
  EXPECT_EQ(programDirectory("/prog"), "");
  EXPECT_EQ(programDirectory("a//b"), "a/");
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string self(exe, static_cast<size_t>(n));
  EXPECT_EQ(programDirectory("prog"), self.substr(0, self.rfind('/')));
  EXPECT_EQ(programDirectory(nullptr), self.substr(0, self.rfind('/')));
}

TEST(InitialChecks, ThreadsAndStartingWidth) {
  struct Case {
    int trials, threads, minw, maxw, initw;
    int wantThreads, wantInitw;
  };
  const Case cases[] = {
      {3, 8, 6, 200, 12, 3, 12},     // threads cut to the runs
      {10, 2, 6, 10, 12, 2, 8},      // above the maximum: (10 + 6) / 2
      {10, 2, 10, 200, 8, 2, 105},   // below the minimum: (200 + 10) / 2
      {10, 2, 6, 11, 11, 2, 11},     // on a bound stays
  };
  for (const Case &c : cases) {
    auto allCons = testsupport::defaultSettings();
    allCons.trials = c.trials;
    allCons.threads = c.threads;
    allCons.minw = c.minw;
    allCons.maxw = c.maxw;
    allCons.initw = c.initw;
    initialChecks(allCons);
    EXPECT_EQ(allCons.threads, c.wantThreads);
    EXPECT_EQ(allCons.initw, c.wantInitw);
  }
}
