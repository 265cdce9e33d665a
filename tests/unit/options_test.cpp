// The program directory and the adjustments after parsing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/options.h"
#include "test_store.h"

TEST(ProgramDirectory, InstalledScriptDirectoryElseBesideTheExecutable) {
  char root[] = "/tmp/cisprog_progdir_XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  const std::string r = root;
  for (const char *dir : {"/bin", "/libexec", "/libexec/cisprog", "/tree", "/tree/build"})
    ASSERT_EQ(mkdir((r + dir).c_str(), 0777), 0);
  // Installed: bin/ beside libexec/cisprog, shown without the "..".
  EXPECT_EQ(programDirectoryOf(r + "/bin/cisprog"), r + "/libexec/cisprog");
  // A build tree: the scripts lie beside the executable.
  EXPECT_EQ(programDirectoryOf(r + "/tree/build/cisprog"), r + "/tree/build");
  // A plain file where the script directory would be is no install.
  ASSERT_EQ(rmdir((r + "/libexec/cisprog").c_str()), 0);
  std::fclose(std::fopen((r + "/libexec/cisprog").c_str(), "w"));
  EXPECT_EQ(programDirectoryOf(r + "/bin/cisprog"), r + "/bin");
  std::filesystem::remove_all(r);

  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string self(exe, static_cast<size_t>(n));
  EXPECT_EQ(programDirectory(), programDirectoryOf(self));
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
