// Program moves: invariants, the sampled distribution against the stated
// formula, the restricted draw, underflowing weights, the greedy pick.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/consistency.h"
#include "model/edits.h"
#include "models.h"
#include "move_support.h"
#include "sampler/program_moves.h"

using testsupport::modelFromStarts;

namespace {

// The stated weights of programs 0 .. regProgs-1 for sequence seq, from the
// counts with the sequence taken out, normalised.
std::vector<double> referenceProgramProbabilities(const modelStruct &m, int seq, int regProgs) {
  const int c = m.I[seq];
  std::vector<long double> logs(regProgs);
  long double top = -INFINITY;
  for (int j = 0; j < regProgs; j++) {
    const long double own = j == c ? 1 : 0;
    long double lw = std::log(m.gammaCounts[j] - own);
    for (int k = 0; k < m.numOfMotifs; k++) {
      const long double V = (m.z[seq][k] >= 0 ? m.VPcounts[j][k] : m.VAcounts[j][k]) - own;
      lw += std::log(V) - std::log(m.VAcounts[j][k] + m.VPcounts[j][k] - own);
    }
    logs[j] = lw;
    top = std::max(top, lw);
  }
  long double sum = 0;
  for (long double &v : logs) sum += (v = std::exp(v - top));
  std::vector<double> probs;
  for (long double v : logs) probs.push_back(static_cast<double>(v / sum));
  return probs;
}

// Repeated updates of one sequence are independent draws: each one takes
// the sequence out before weighing.
std::vector<double> programFrequencies(const FASTA &X, modelStruct &m, int seq, int regProgs,
                                       int draws, unsigned int seed,
                                       const structForAllConstants &allCons) {
  std::vector<double> freq(m.numOfRegProgs, 0);
  runWorkspace run(seed);
  for (int d = 0; d < draws; d++) {
    int before = m.I[seq];
    int changed = regProgs == m.numOfRegProgs
                      ? sampleI(X, m, seq, allCons, run)
                      : sampleIlimitedProgs(X, m, seq, regProgs, allCons, run);
    EXPECT_EQ(changed, m.I[seq] != before ? 1 : 0);
    freq[m.I[seq]] += 1.0 / draws;
  }
  return freq;
}

}  // namespace

// Every program move keeps the model consistent and changes only programs.
TEST(ProgramMoves, EveryMoveKeepsTheModelConsistent) {
  for (testsupport::RandomModelOptions c : testsupport::propertyCases()) {
    c.r = 5;
    c.zprob = 0.5;
    for (unsigned int seed = 1; seed <= 3; seed++) {
      testsupport::RandomModelCase s = testsupport::buildRandomModel(c, seed * 104729);
      SCOPED_TRACE(c.name + ", seed " + std::to_string(seed * 104729));
      runWorkspace run(seed);
      std::mt19937 pick(seed);
      const std::vector<std::vector<int>> z0 = [&] {
        std::vector<std::vector<int>> z;
        for (int i = 0; i < s.model.numOfSequences; i++)
          z.emplace_back(s.model.z[i], s.model.z[i] + s.model.numOfMotifs);
        return z;
      }();
      for (int step = 0; step < 1500; step++) {
        const int seq = pick() % s.model.numOfSequences;
        const int before = s.model.I[seq];
        int changed;
        switch (step % 3) {
          case 0: changed = sampleI(s.X, s.model, seq, s.allCons, run); break;
          case 1:
            changed = sampleIlimitedProgs(s.X, s.model, seq, 1 + pick() % s.model.numOfRegProgs,
                                          s.allCons, run);
            break;
          default: changed = pickBestI(s.X, s.model, seq, s.allCons); break;
        }
        ASSERT_EQ(checkConsistency(s.X, s.model, s.allCons), 1) << "step " << step;
        ASSERT_EQ(changed, s.model.I[seq] != before ? 1 : 0);
        for (int i = 0; i < s.model.numOfSequences; i++)
          for (int k = 0; k < s.model.numOfMotifs; k++) ASSERT_EQ(s.model.z[i][k], z0[i][k]);
      }
    }
  }
}

// sampleI and sampleIlimitedProgs draw from the stated weights; the
// restricted move never leaves its first regProgs programs.
TEST(ProgramMoves, SampleIDrawsFromTheStatedDistribution) {
  testsupport::RandomModelOptions c = testsupport::movesOptions();
  c.r = 4;
  c.m = 3;
  c.zprob = 0.5;
  c.numOfSequences = 16;
  testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 12);
  const int draws = 20000;
  struct row {
    int seq, regProgs;
  } rows[] = {{0, 4}, {5, 4}, {9, 2}, {3, 1}};
  for (const row &r : rows) {
    SCOPED_TRACE("seq " + std::to_string(r.seq) + ", programs " + std::to_string(r.regProgs));
    modelStruct m = makeACopyOfModel(s.model);
    // The reference needs the sequence inside a candidate program to take
    // it out of; one draw puts it there.
    runWorkspace run(1);
    sampleIlimitedProgs(s.X, m, r.seq, r.regProgs, s.allCons, run);
    std::vector<double> probs = referenceProgramProbabilities(m, r.seq, r.regProgs);
    std::vector<double> freq = programFrequencies(s.X, m, r.seq, r.regProgs, draws, 77, s.allCons);
    for (int j = 0; j < m.numOfRegProgs; j++) {
      const double p = j < r.regProgs ? probs[j] : 0.0;
      EXPECT_NEAR(freq[j], p, testsupport::frequencyBound(p, draws)) << "program " << j;
    }
    EXPECT_EQ(checkConsistency(s.X, m, s.allCons), 1);
  }
}

// With one program the sequence always returns to it and the counts end as
// they began.
TEST(ProgramMoves, OneProgramChangesNothing) {
  testsupport::RandomModelOptions c = testsupport::movesOptions();
  c.r = 1;
  testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 3);
  modelStruct start = makeACopyOfModel(s.model);
  runWorkspace run(5);
  for (int seq = 0; seq < s.model.numOfSequences; seq++)
    EXPECT_EQ(sampleI(s.X, s.model, seq, s.allCons, run), 0);
  EXPECT_EQ(s.model.I, start.I);
  EXPECT_EQ(s.model.gammaCounts, start.gammaCounts);
  for (int k = 0; k < s.model.numOfMotifs; k++) {
    EXPECT_NEAR(s.model.VAcounts[0][k], start.VAcounts[0][k], 1e-9);
    EXPECT_NEAR(s.model.VPcounts[0][k], start.VPcounts[0][k], 1e-9);
  }
}

// Weights whose plain products underflow (a sequence that disagrees with
// large programs on 100 motifs) are still drawn in their true proportions,
// and nothing stops.
TEST(ProgramMoves, UnderflowingWeightsStillDrawCorrectly) {
  if (editsAreValidated()) GTEST_SKIP() << "hands the move counts no model could hold";
  auto allCons = testsupport::defaultSettings();
  allCons.r = 2;
  allCons.m = 100;
  FASTA X;
  modelStruct m = allocateModel(1, allCons);
  m.I[0] = 0;
  for (int k = 0; k < m.numOfMotifs; k++) m.z[0][k] = -1;
  // Without the sequence: program 0 holds 1000 sequences, program 1 holds
  // 2000, and in both almost every sequence carries every motif.
  m.gammaCounts[0] = 1000 + 1;
  m.gammaCounts[1] = 2000;
  for (int k = 0; k < m.numOfMotifs; k++) {
    m.VAcounts[0][k] = 0.1 + 1;
    m.VPcounts[0][k] = 1000;
    m.VAcounts[1][k] = 0.198;
    m.VPcounts[1][k] = 2000;
  }
  const double f0 = 0.1 / 1000.1, f1 = 0.198 / 2000.198;
  ASSERT_EQ(1000 * std::pow(f0, 100), 0.0);
  // Weight of program 1 over program 0: 2 * (f1 / f0)^100.
  const double ratio = 2 * std::pow(f1 / f0, 100);
  const double p1 = ratio / (1 + ratio);
  ASSERT_GT(p1, 0.05);
  ASSERT_LT(p1, 0.95);
  const int draws = 20000;
  std::vector<double> freq = programFrequencies(X, m, 0, 2, draws, 31, allCons);
  EXPECT_NEAR(freq[1], p1, testsupport::frequencyBound(p1, draws));
}

// pickBestI against a direct search by the stated log weights (the
// sequence left in its program), ties to the lowest program.
TEST(ProgramMoves, PickBestIFindsTheBestProgram) {
  testsupport::RandomModelOptions c = testsupport::movesOptions();
  c.r = 5;
  c.zprob = 0.5;
  testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 21);
  modelStruct &m = s.model;
  for (int round = 0; round < 3; round++)
    for (int seq = 0; seq < m.numOfSequences; seq++) {
      const double L = s.X.nonRepLength[seq] ? s.X.nonRepLength[seq] : 1;
      std::vector<long double> weights;
      for (int j = 0; j < m.numOfRegProgs; j++) {
        long double lw = std::log((long double)m.gammaCounts[j]);
        for (int k = 0; k < m.numOfMotifs; k++) {
          lw += m.z[seq][k] >= 0 ? std::log(m.VPcounts[j][k] / (long double)L)
                                 : std::log((long double)m.VAcounts[j][k]);
          lw -= std::log((long double)m.VAcounts[j][k] + m.VPcounts[j][k]);
        }
        weights.push_back(lw);
      }
      const long double best = *std::max_element(weights.begin(), weights.end());
      // The first program within rounding of the best; programs whose weights
      // differ only by rounding (the same factors in another order) may go
      // either way.
      int first = 0;
      while (weights[first] < best - 1e-12L) first++;
      pickBestI(s.X, m, seq, s.allCons);
      const int chosen = m.I[seq];
      ASSERT_GE(weights[chosen], best - 1e-12L) << "seq " << seq;
      ASSERT_GE(chosen, first) << "seq " << seq;
      ASSERT_EQ(checkConsistency(s.X, m, s.allCons), 1);
    }
}

// Equal best weights go to the lowest program, also against the
// sequence's own; a log weight of exactly 0 is an ordinary weight.
TEST(ProgramMoves, PickBestITiesAndZeroLogWeight) {
  if (editsAreValidated()) GTEST_SKIP() << "hands the move counts no model could hold";
  auto allCons = testsupport::defaultSettings();
  allCons.r = 4;
  allCons.m = 2;
  FASTA X;
  X.nonRepLength = {10};
  {
    SCOPED_TRACE("tie between programs 1 and 3");
    modelStruct m = allocateModel(1, allCons);
    m.I[0] = 3;
    m.z[0][0] = 4;  // present
    m.z[0][1] = -1;
    for (int p = 0; p < 4; p++) {
      const bool good = p == 1 || p == 3;
      m.gammaCounts[p] = good ? 6 : 2;
      for (int k = 0; k < 2; k++) {
        m.VAcounts[p][k] = good ? 2.1 : 1.1;
        m.VPcounts[p][k] = good ? 4.1 : 1.1;
      }
    }
    EXPECT_EQ(pickBestI(X, m, 0, allCons), 1);
    EXPECT_EQ(m.I[0], 1);
    EXPECT_EQ(m.gammaCounts[1], 7);
    EXPECT_EQ(m.gammaCounts[3], 5);
    EXPECT_NEAR(m.VPcounts[1][0], 5.1, 1e-12);
    EXPECT_NEAR(m.VPcounts[3][0], 3.1, 1e-12);
    EXPECT_NEAR(m.VAcounts[1][1], 3.1, 1e-12);
    EXPECT_NEAR(m.VAcounts[3][1], 1.1, 1e-12);
    EXPECT_EQ(pickBestI(X, m, 0, allCons), 0);  // now alone at the top
  }
  {
    SCOPED_TRACE("log weight 0");
    allCons.pseudoGamma = 1;
    modelStruct m = allocateModel(1, allCons);
    // D = N + pseudoGamma * J - 1 = 4; program 2 has gammaCounts 4 and no
    // presence, so its log weight is exactly 0, the best of all.
    m.I[0] = 0;
    m.z[0][0] = m.z[0][1] = -1;
    for (int p = 0; p < 4; p++) {
      m.gammaCounts[p] = p == 2 ? 4 : 2;
      for (int k = 0; k < 2; k++) {
        m.VAcounts[p][k] = 3;
        m.VPcounts[p][k] = p == 2 ? 0 : 1;
      }
    }
    EXPECT_EQ(pickBestI(X, m, 0, allCons), 1);
    EXPECT_EQ(m.I[0], 2);
  }
}

// A weight that is truly 0 (a zero pseudocount on an empty program) still
// ends the process with the message and status 1.
TEST(ProgramMovesDeathTest, ZeroWeightStops) {
  auto allCons = testsupport::defaultSettings();
  allCons.r = 2;
  allCons.m = 1;
  FASTA X;
  modelStruct m = allocateModel(1, allCons);
  m.I[0] = 0;
  m.z[0][0] = -1;
  m.gammaCounts[0] = 2;
  m.gammaCounts[1] = 0;  // empty, pseudoGamma 0
  m.VAcounts[0][0] = 2.1;
  m.VPcounts[0][0] = 0.1;
  m.VAcounts[1][0] = 0.1;
  m.VPcounts[1][0] = 0.1;
  runWorkspace run(1);
  EXPECT_EXIT(sampleI(X, m, 0, allCons, run), testing::ExitedWithCode(1),
              "^I weight becoming 0\n$");
}
