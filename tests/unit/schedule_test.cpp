#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "learning/schedule.h"
#include "model/consistency.h"
#include "model/init.h"
#include "sampler/posterior.h"
#include "test_store.h"

namespace {

struct Traces {
  std::vector<std::string> posterior;  // lines of the posterior trace
  std::string progress;
};

std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string readAll(std::FILE *fp) {
  std::fflush(fp);
  std::rewind(fp);
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, fp)) > 0;) text.append(buf, n);
  std::fclose(fp);
  return text;
}

// A small store with a planted word, and settings small enough to learn fast.
struct Fixture {
  structForAllConstants allCons = testsupport::defaultSettings();
  FASTA X;
  LearnStats stats;  // of the last learn()
  Fixture(int iter, int improve, int r) {
    allCons.iter = iter;
    allCons.improve = improve;
    allCons.r = r;
    allCons.m = 3;
    allCons.minsites = 4;
    allCons.minseqs = 3;
    allCons.verbose = 2;
    allCons.maxw = 30;
    std::mt19937 rng(7);
    std::vector<std::string> seqs;
    for (int i = 0; i < 12; i++) {
      std::string s = testsupport::randomDNA(rng, 60);
      if (i % 2 == 0) s.replace(10 + i, 10, "GATTACACGT");
      seqs.push_back(s);
    }
    X = testsupport::storeFromSequences(seqs, allCons);
  }

  modelStruct learn(unsigned int seed, Traces &traces) {
    runWorkspace run(seed);
    modelStruct M = initializeRandomModel(X, allCons, run.seeds);
    std::FILE *like = std::tmpfile(), *prog = std::tmpfile();
    modelStruct best = learnModel(X, M, like, prog, allCons, run);
    stats = run.stats;
    traces.posterior = linesOf(readAll(like));
    traces.progress = readAll(prog);
    return best;
  }
};

}  // namespace

// The trace shows every phase in order: the start, one line per sampling
// iteration, 2 x iter program sweeps, the hill-climbing sweeps (each "0 ..."),
// then 2 x iter sweeps for each program count from 2 to r.
TEST(Schedule, PosteriorTraceFollowsThePhases) {
  Fixture f(4, 1000, 3);
  Traces t;
  modelStruct best = f.learn(3, t);
  const auto &L = t.posterior;
  ASSERT_GE(L.size(), 1u + 4 + 8 + 1 + 2 * 8);
  EXPECT_EQ(L[0].rfind("-1 ", 0), 0u);
  for (int i = 0; i < 4; i++) EXPECT_EQ(L[1 + i].rfind(std::to_string(i) + " ", 0), 0u) << i;
  for (int i = 0; i < 8; i++) EXPECT_EQ(L[5 + i].rfind(std::to_string(i) + " ", 0), 0u) << i;
  // After the hill climbing, the two exploration passes (2 and 3 programs).
  const size_t tail = L.size() - 16;
  for (size_t i = 13; i < tail; i++) EXPECT_EQ(L[i].rfind("0 ", 0), 0u) << L[i];
  for (int pass = 0; pass < 2; pass++)
    for (int i = 0; i < 8; i++)
      EXPECT_EQ(L[tail + 8 * pass + i].rfind(std::to_string(i) + " ", 0), 0u);
  EXPECT_NE(t.progress.find("hill climbing: \n"), std::string::npos);
  EXPECT_NE(t.progress.find("Best before cleaning: "), std::string::npos);
  for (int p = 1; p <= 3; p++)
    EXPECT_NE(t.progress.find("*****************************posterior after randomizing for " +
                              std::to_string(p) + " programs: "),
              std::string::npos);
  EXPECT_EQ(checkConsistency(f.X, best, f.allCons), 1);
}

// -i 0: no sampling and no program sweeps; the trace holds the start and the
// hill-climbing lines only. -r 1: the exploration only reports one program.
TEST(Schedule, NoIterationsAndOneProgram) {
  Fixture f(0, 5, 1);
  Traces t;
  modelStruct best = f.learn(11, t);
  ASSERT_GE(t.posterior.size(), 2u);
  EXPECT_EQ(t.posterior[0].rfind("-1 ", 0), 0u);
  for (size_t i = 1; i < t.posterior.size(); i++)
    EXPECT_EQ(t.posterior[i].rfind("0 ", 0), 0u) << t.posterior[i];
  EXPECT_EQ(t.progress.find(" (1: "), std::string::npos);
  EXPECT_NE(t.progress.find("randomizing for 1 programs: "), std::string::npos);
  EXPECT_EQ(t.progress.find("randomizing for 2 programs"), std::string::npos);
  EXPECT_EQ(checkConsistency(f.X, best, f.allCons), 1);
}

// -c 0 ends the sampling after the first iteration without a new best; the
// progress records count the iterations without gain.
TEST(Schedule, ConvergenceCriterionStopsSampling) {
  Fixture f(1000, 0, 2);
  Traces t;
  f.learn(5, t);
  EXPECT_NE(t.progress.find(": 1); "), std::string::npos);
  EXPECT_EQ(t.progress.find(": 2); "), std::string::npos);
  EXPECT_LT(f.stats.samplingSweeps(), 1000);
}

// The same seed word gives the same model and the same traces.
TEST(Schedule, ReproducibleFromTheSeedWord) {
  Fixture f(6, 3, 2);
  Traces a, b;
  modelStruct ma = f.learn(9, a), mb = f.learn(9, b);
  EXPECT_EQ(a.posterior, b.posterior);
  EXPECT_EQ(a.progress, b.progress);
  EXPECT_EQ(ma.z, mb.z);
  EXPECT_EQ(ma.I, mb.I);
  EXPECT_EQ(fullPosterior(f.X, ma, f.allCons), fullPosterior(f.X, mb, f.allCons));
}

namespace {

// The sampling phase as the two files tell it: the per-iteration records
// " (n: current: noimprovement); " and the improvement blocks "Iter n: ...".
struct SamplingLog {
  struct Record {
    int iter, noimprovement;
    std::string current;
  };
  struct Block {
    int iter;
    std::string current, best;
  };
  std::vector<Record> records;
  std::vector<Block> blocks;
};

// A number as printf writes it, nan and -nan included.
bool isNumber(const char *text) {
  char *end = nullptr;
  std::strtod(text, &end);
  return end != text && *end == '\0';
}

// Parsed with sscanf: std::regex trips a false maybe-uninitialized warning
// of g++ 12 under the sanitizers.
SamplingLog samplingLogOf(const std::string &progress) {
  SamplingLog log;
  const char *text = progress.c_str();
  for (size_t at = progress.find(" ("); at != std::string::npos; at = progress.find(" (", at + 1)) {
    int iter = 0, noimprovement = 0, used = 0;
    char current[64];
    if (std::sscanf(text + at, " (%d: %63[^:]: %d);%n", &iter, current, &noimprovement, &used) ==
            3 &&
        used > 0 && text[at + used] == ' ' && isNumber(current))
      log.records.push_back({iter, noimprovement, current});
  }
  for (size_t at = progress.find("\nIter "); at != std::string::npos;
       at = progress.find("\nIter ", at + 1)) {
    int iter = 0, used = 0;
    char current[64], best[64];
    if (std::sscanf(text + at + 1, "Iter %d: Current posterior %63[^,], best %63s%n", &iter,
                    current, best, &used) == 3 &&
        progress.compare(at + 1 + used, 2, "\n\n") == 0)
      log.blocks.push_back({iter, current, best});
  }
  return log;
}

}  // namespace

// The counters of the sampling phase, read back from its two files: the
// trace line of iteration n shows the posterior with which iteration n-1
// ended; a block marks exactly the iterations that raised the best, strictly;
// the count of iterations without gain resets there and grows elsewhere; the
// loop stops at the budget or after improve + 1 iterations without gain.
TEST(Schedule, SamplingCountersAgreeAcrossTheFiles) {
  struct Case {
    int iter, improve;
  };
  for (const Case c : {Case{40, 3}, Case{12, 1000}, Case{200, 0}}) {
    SCOPED_TRACE(std::to_string(c.iter) + " iterations, improve " + std::to_string(c.improve));
    Fixture f(c.iter, c.improve, 2);
    Traces t;
    f.learn(12, t);
    const SamplingLog log = samplingLogOf(t.progress);
    const auto &R = log.records;
    const int n = static_cast<int>(R.size());
    ASSERT_GE(n, 1);
    ASSERT_EQ(n, f.stats.samplingSweeps());
    ASSERT_GE(t.posterior.size(), static_cast<size_t>(n) + 1);
    // The start: "-1 p" and then "0 p" with the same value.
    EXPECT_EQ(t.posterior[0].substr(3), t.posterior[1].substr(2));
    size_t b = 0;
    std::string best = t.posterior[0].substr(3);
    for (int k = 0; k < n; k++) {
      EXPECT_EQ(R[k].iter, k + 1);
      if (k + 1 < n) {
        EXPECT_EQ(t.posterior[k + 2], std::to_string(k + 1) + " " + R[k].current);
      }
      const bool improved = b < log.blocks.size() && log.blocks[b].iter == k + 1;
      if (improved) {
        EXPECT_EQ(log.blocks[b].current, R[k].current);
        EXPECT_GT(std::stod(log.blocks[b].best), std::stod(best));
        best = log.blocks[b++].best;
        EXPECT_EQ(R[k].noimprovement, 0);
      } else {
        EXPECT_EQ(R[k].noimprovement, (k == 0 ? 0 : R[k - 1].noimprovement) + 1) << k;
      }
      if (k + 1 < n) {
        EXPECT_LE(R[k].noimprovement, c.improve) << k;
      }
    }
    EXPECT_EQ(b, log.blocks.size());
    EXPECT_TRUE(n == c.iter || R[n - 1].noimprovement == c.improve + 1) << n;
  }
}

// Hill climbing, read back from its records and its trace lines: accepted
// moves raise the best strictly and the last of them is the best before
// cleaning; a sweep is repeated only when its last changing move was kept, so
// every sweep but the last ends on an accepted value, and the last ends on
// a rejected one or on no change at all.
TEST(Schedule, HillClimbingSweepsEndOnTheirLastChange) {
  for (unsigned int seed : {1u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const int iter = 4, r = 3;
    Fixture f(iter, 1000, r);
    Traces t;
    f.learn(seed, t);
    const size_t from = t.progress.find("hill climbing: \n");
    const size_t to = t.progress.find("Best before cleaning: ", from);
    ASSERT_NE(to, std::string::npos);
    std::vector<std::string> records;
    std::istringstream in(t.progress.substr(from + 16, to - from - 16));
    for (std::string v; in >> v;) records.push_back(v);
    ASSERT_FALSE(records.empty());
    for (size_t k = 1; k < records.size(); k++)
      EXPECT_GT(std::stod(records[k]), std::stod(records[k - 1]));
    EXPECT_EQ(t.progress.substr(to + 22, t.progress.find('\n', to) - to - 22), records.back());

    const size_t first = f.stats.samplingSweeps() + 1 + 2 * iter;
    const size_t last = t.posterior.size() - (r - 1) * 2 * iter;  // one past the sweeps
    ASSERT_LT(first, last);
    std::vector<std::string> ended;
    for (size_t k = first; k < last; k++) {
      ASSERT_EQ(t.posterior[k].rfind("0 ", 0), 0u) << t.posterior[k];
      ended.push_back(t.posterior[k].substr(2));
    }
    for (size_t k = 0; k + 1 < ended.size(); k++) {
      EXPECT_NE(std::find(records.begin(), records.end(), ended[k]), records.end()) << ended[k];
      if (k > 0) {
        EXPECT_GT(std::stod(ended[k]), std::stod(ended[k - 1]));
      }
    }
    EXPECT_LE(std::stod(ended.back()), std::stod(records.back()));
    const bool unchanged = ended.size() > 1 && ended.back() == ended[ended.size() - 2];
    EXPECT_TRUE(unchanged || ended.back() != records.back())
        << "the last sweep ended on an accepted move: " << ended.back();
  }
}
