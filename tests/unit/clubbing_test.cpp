// Clubbing of motif-less sequences: which programs count as empty, where the
// sequences go, the draw among empty programs, and the counts that follow.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "model/consistency.h"
#include "models.h"
#include "move_support.h"
#include "sampler/clubbing.h"

using testsupport::modelFromStarts;

namespace {

// Six programs, motif-less sequences 0, 2 and 4 (in programs 0, 1 and 0),
// sequences with sites in programs 0, 1, 3 and 4; programs 2 and 5 empty.
struct sixPrograms {
  structForAllConstants allCons = [] {
    auto a = testsupport::defaultSettings();
    a.r = 6;
    a.m = 3;
    a.initw = 4;
    a.minw = 2;
    return a;
  }();
  FASTA X = testsupport::storeFromSequences(
      {"ACGTACGT", "ACGTACGT", "TTGACCAA", "GGATCCAT", "ACCTTGCA", "TGCATGCA", "CATGACGT"},
      allCons);
  modelStruct model = modelFromStarts(
      X, allCons,
      {{-1, -1, -1}, {0, -1, -1}, {-1, -1, -1}, {-1, 2, -1}, {-1, -1, -1}, {0, -1, 4}, {-1, -1, 3}},
      {0, 1, 1, 0, 0, 3, 4});
};

}  // namespace

// Every clubbing move keeps a random model consistent.
TEST(Clubbing, EveryMoveKeepsTheModelConsistent) {
  for (testsupport::RandomModelOptions c : testsupport::propertyCases()) {
    c.r = 6;
    c.zprob = 0.15;
    for (unsigned int seed = 1; seed <= 3; seed++) {
      testsupport::RandomModelCase s = testsupport::buildRandomModel(c, seed * 15485863u);
      SCOPED_TRACE(c.name + ", seed " + std::to_string(seed * 15485863u));
      runWorkspace run(seed);
      std::mt19937 pick(seed);
      for (int step = 0; step < 300; step++) {
        const int seq = pick() % s.model.numOfSequences;
        switch (step % 3) {
          case 0: clubNonMotifs(s.X, s.model, s.allCons, run); break;
          case 1:
            if (s.model.totMotifs[seq] == 0) clubNonMotifsSeq(s.X, s.model, seq, s.allCons, run);
            break;
          default: clubNonMotifsTogether(s.X, s.model, s.allCons); break;
        }
        ASSERT_EQ(checkConsistency(s.X, s.model, s.allCons), 1) << "step " << step;
        // Scatter the programs again so that the next move has work.
        s.model.I[seq] = pick() % s.model.numOfRegProgs;
        for (int p = 0; p < s.model.numOfRegProgs; p++) s.model.gammaCounts[p] = s.allCons.pseudoGamma;
        for (int i = 0; i < s.model.numOfSequences; i++) s.model.gammaCounts[s.model.I[i]] += 1;
        computeVAVP(s.model, s.allCons);
      }
    }
  }
}

// With programs 2 and 5 empty, clubNonMotifsTogether sends every motif-less
// sequence to program 2, and only those.
TEST(Clubbing, TogetherUsesTheLowestEmptyProgram) {
  sixPrograms f;
  ASSERT_EQ(checkConsistency(f.X, f.model, f.allCons), 1);
  EXPECT_EQ(clubNonMotifsTogether(f.X, f.model, f.allCons), 1);
  EXPECT_EQ(f.model.I, (std::vector<int>{2, 1, 2, 0, 2, 3, 4}));
  EXPECT_EQ(checkConsistency(f.X, f.model, f.allCons), 1);
  // Program 5 is now the only empty one; the motif-less sequences move there.
  EXPECT_EQ(clubNonMotifsTogether(f.X, f.model, f.allCons), 1);
  EXPECT_EQ(f.model.I, (std::vector<int>{5, 1, 5, 0, 5, 3, 4}));
  EXPECT_EQ(checkConsistency(f.X, f.model, f.allCons), 1);
}

// clubNonMotifs sends each motif-less sequence to program 2 or 5 with
// probability one half, independently; clubNonMotifsSeq moves one.
TEST(Clubbing, DrawsAmongEmptyProgramsUniformly) {
  sixPrograms f;
  const int draws = 8000;
  std::map<std::vector<int>, double> joint;
  runWorkspace run(17);
  for (int d = 0; d < draws; d++) {
    modelStruct m = makeACopyOfModel(f.model);
    ASSERT_EQ(clubNonMotifs(f.X, m, f.allCons, run), 1);
    for (int i : {1, 3, 5, 6}) ASSERT_EQ(m.I[i], f.model.I[i]);
    joint[{m.I[0], m.I[2], m.I[4]}] += 1.0 / draws;
  }
  ASSERT_EQ(joint.size(), 8u);
  for (const auto &[programs, freq] : joint) {
    for (int p : programs) ASSERT_TRUE(p == 2 || p == 5);
    EXPECT_NEAR(freq, 0.125, testsupport::frequencyBound(0.125, draws));
  }
  double toFive = 0;
  for (int d = 0; d < draws; d++) {
    modelStruct m = makeACopyOfModel(f.model);
    ASSERT_EQ(clubNonMotifsSeq(f.X, m, 2, f.allCons, run), 1);
    const int to = m.I[2];
    ASSERT_TRUE(to == 2 || to == 5);
    if (to == 5) toFive += 1.0 / draws;
    m.I[2] = f.model.I[2];
    ASSERT_EQ(m.I, f.model.I);  // only sequence 2 moved
  }
  EXPECT_NEAR(toFive, 0.5, testsupport::frequencyBound(0.5, draws));
}

// The candidates are the programs empty at the start: a program emptied by
// the moves is not one, a program that has just received a sequence stays
// one.
TEST(Clubbing, CandidatesAreFixedAtTheStart) {
  auto allCons = testsupport::smallSettings(3, 2, 1, 2, 3, 200);
  FASTA X = testsupport::storeFromSequences({"ACGTAC", "ACGTAC", "ACGTAC", "ACGTAC"}, allCons);
  // Program 0 holds only motif-less sequences, program 1 is empty.
  modelStruct start = modelFromStarts(X, allCons, {{-1, -1}, {-1, -1}, {0, -1}, {-1, 1}}, {0, 0, 2, 2});
  runWorkspace run(3);
  for (int t = 0; t < 50; t++) {
    modelStruct m = makeACopyOfModel(start);
    ASSERT_EQ(clubNonMotifs(X, m, allCons, run), 1);
    EXPECT_EQ(m.I, (std::vector<int>{1, 1, 2, 2}));
    EXPECT_EQ(checkConsistency(X, m, allCons), 1);
  }
}

// When nothing can move: no empty program (all three return 0), or no
// motif-less sequence (the drawing moves still return 1). A program within
// 1e-5 of its pseudocount counts as empty.
TEST(Clubbing, NothingToMoveAndNearlyEmptyPrograms) {
  auto allCons = testsupport::smallSettings(2, 1, 1, 2, 3, 200);
  FASTA X = testsupport::storeFromSequences({"ACGTAC", "ACGTAC", "ACGTAC"}, allCons);
  struct row {
    const char *name;
    std::vector<int> z;
    std::vector<int> I;
    double drift;  // added to the empty program's count
    int expectedDrawn, expectedTogether;
    bool moves;
  } rows[] = {
      {"no empty program", {-1, 0, 1}, {0, 1, 0}, 0, 0, 0, false},
      {"no motif-less sequence", {0, 1, 2}, {0, 0, 0}, 0, 1, 0, false},
      {"nearly empty", {-1, 0, 1}, {0, 0, 0}, 9e-6, 1, 1, true},
      {"not quite empty", {-1, 0, 1}, {0, 0, 0}, 2e-5, 0, 0, false},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::vector<int>> z;
    for (int s : r.z) z.push_back({s});
    modelStruct start = modelFromStarts(X, allCons, z, r.I);
    start.gammaCounts[1] += r.drift;
    for (int which = 0; which < 3; which++) {
      if (which == 1 && r.z[0] != -1) continue;  // its caller passes motif-less sequences only
      modelStruct m = makeACopyOfModel(start);
      runWorkspace run(1);
      int result = which == 0   ? clubNonMotifs(X, m, allCons, run)
                   : which == 1 ? clubNonMotifsSeq(X, m, 0, allCons, run)
                                : clubNonMotifsTogether(X, m, allCons);
      EXPECT_EQ(result, which < 2 ? r.expectedDrawn : r.expectedTogether) << "move " << which;
      EXPECT_EQ(m.I[0] != start.I[0], r.moves && r.z[0] == -1) << "move " << which;
      for (int i = 1; i < 3; i++) EXPECT_EQ(m.I[i], start.I[i]);
      if (!r.moves) {
        EXPECT_EQ(m.gammaCounts, start.gammaCounts);
        EXPECT_EQ(m.VAcounts, start.VAcounts);
      }
    }
  }
}
