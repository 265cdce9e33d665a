// The program directory and the adjustments after parsing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <getopt.h>
#include <unistd.h>

#include "common/settings.h"
#include "driver/options.h"
#include "test_store.h"

// The temporary tree holds directories but no executable: programDirectoryOf goes by the path it
// is given and by whether ../libexec/cisprog is a directory.
TEST(ProgramDirectory, InstalledScriptDirectoryElseBesideTheExecutable) {
  char root[] = "/tmp/cisprog_progdir_XXXXXX";
  // mkdtemp writes the final name into its argument, which is why root is an array and is copied
  // to r only afterwards.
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
  // The path now exists but is a file, so a mere existence check would wrongly accept it; the
  // answer falls back to bin.
  std::fclose(std::fopen((r + "/libexec/cisprog").c_str(), "w"));
  EXPECT_EQ(programDirectoryOf(r + "/bin/cisprog"), r + "/bin");
  std::filesystem::remove_all(r);

  char exe[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length. That
  // length is -1 on failure and has to be checked before the cast.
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
  // Both bounds are inclusive: only a starting width outside them is replaced, by their midpoint,
  // and a thread count no larger than the number of runs is kept.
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

namespace {

// The settings a command line gives after the checks.
structForAllConstants settingsOf(std::vector<std::string> words) {
  structForAllConstants allCons = testsupport::defaultSettings();
  // Option parsing skips the first word as the program name. The input and output options are
  // added at the end, so each test lists only the options it is about.
  words.insert(words.begin(), "cisprog");
  words.insert(words.end(), {"-f", "in.fa", "-o", "out"});
  std::vector<char *> argv;
  // argv points into the strings of `words`, which must not grow or change from here until parsing
  // is done.
  for (std::string &w : words) argv.push_back(w.data());
  std::string f, o;
  // getopt keeps its position between calls, and this helper parses many command lines in one
  // process; in glibc, 0 makes it start afresh.
  optind = 0;
  parseOpts(static_cast<int>(argv.size()), argv.data(), f, o, allCons);
  initialChecks(allCons);
  return allCons;
}

}  // namespace

TEST(DiscoverDefaults, OwnDefaultsOnlyWhereTheOptionWasNotGiven) {
  const structForAllConstants bare = settingsOf({});
  EXPECT_EQ(bare.evidence, 0);
  EXPECT_EQ(bare.trials, kDefaultTrials);
  EXPECT_EQ(bare.pooledBackground, 0);
  EXPECT_EQ(bare.expectedPresence, 0);
  EXPECT_EQ(bare.likeliestPrograms, 0);
  // Given before or after --discover, an option holds.
  const structForAllConstants d = settingsOf({"-c", "7", "--discover", "-m", "5", "--chains", "2"});
  // -c comes before --discover and -m and --chains after it, yet all three keep their values. The
  // discovery defaults fill only the settings that were not given.
  EXPECT_EQ(d.evidence, 1);
  EXPECT_EQ(d.improve, 7);
  EXPECT_EQ(d.m, 5);
  EXPECT_EQ(d.chains, 2);
  EXPECT_EQ(d.trials, kDiscoverTrials);
  EXPECT_EQ(d.iter, kDiscoverIter);
  EXPECT_EQ(d.r, kDiscoverR);
  EXPECT_EQ(d.posteriorSweeps, kDefaultPosteriorSweeps);
  EXPECT_EQ(d.seededStarts, kDefaultSeededStarts);
  EXPECT_EQ(d.pooledBackground, 1);
  EXPECT_EQ(d.expectedPresence, 1);
  EXPECT_EQ(d.likeliestPrograms, 1);
  // A single part of the discovery mode can be switched off while the rest stays on.
  EXPECT_EQ(settingsOf({"--discover", "--no-likeliest-programs"}).likeliestPrograms, 0);
  EXPECT_EQ(d.maxw, kDiscoverMaxw);
  EXPECT_EQ(settingsOf({"--discover", "-s", "40"}).maxw, 40);
  // A part alone: --chains turns the discovery schedule on, nothing else.
  const structForAllConstants part = settingsOf({"--chains", "3"});
  EXPECT_EQ(part.evidence, 1);
  EXPECT_EQ(part.posteriorSweeps, 0);
  EXPECT_EQ(part.trials, kDefaultTrials);
  // One of the program options also turns the evidence on, but does not bring in the pooled
  // background.
  const structForAllConstants programs = settingsOf({"--expected-presence"});
  EXPECT_EQ(programs.evidence, 1);
  EXPECT_EQ(programs.expectedPresence, 1);
  EXPECT_EQ(programs.pooledBackground, 0);
}

// Each minimum is scaled separately: with -S 10 and 18 sequences, minsites stays 10 while minseqs
// still drops to 4. At 200 sequences the defaults stand, and without --scale-minima the number of
// sequences has no effect.
TEST(DiscoverDefaults, MinimaScaledToSmallInputsUnlessGiven) {
  struct Case {
    std::vector<std::string> words;
    int sequences, wantS, wantC;
  } cases[] = {
      {{"--scale-minima"}, 18, 4, 4},
      {{"--scale-minima"}, 200, kDefaultMinsites, kDefaultMinseqs},
      {{"--scale-minima"}, 6, 3, 3},
      {{"--scale-minima", "-S", "10"}, 18, 10, 4},
      {{}, 18, kDefaultMinsites, kDefaultMinseqs},
  };
  for (const Case &c : cases) {
    structForAllConstants allCons = settingsOf(c.words);
    // Scaling needs the number of sequences, which the command line does not give, so it is a
    // separate step after parsing and the checks.
    scaleMinimaToInput(allCons, c.sequences);
    EXPECT_EQ(allCons.minsites, c.wantS) << c.sequences;
    EXPECT_EQ(allCons.minseqs, c.wantC) << c.sequences;
  }
}
