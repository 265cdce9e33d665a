// The full posterior and the two window scores.
#include <gtest/gtest.h>

#include <cmath>

#include "common/random.h"
#include "model/model.h"
#include "models.h"
#include "references.h"
#include "sampler/program_moves.h"
#include "sampler/site_moves.h"
#include "sampler/workspace.h"
#include "sampler/posterior.h"
#include "test_store.h"

namespace {

using testsupport::smallSettings;
using testsupport::placeSite;


TEST(FullPosterior, EmptyModel) {
  auto allCons = smallSettings(2, 1, 0);
  FASTA X = testsupport::storeFromSequences(std::vector<std::string>(10, "ACGTACGTAC"), allCons);
  modelStruct model = initializeNullModel(X, allCons);
  const double expected = 10 * std::log(1.1) + 10 * std::log(10.1 / 10.2);
  EXPECT_NEAR(fullPosterior(X, model, allCons), expected, 1e-9);
  EXPECT_NEAR(fullPosterior(X, model, allCons), 0.85, 0.005);

  // Empty program slots add nothing; each motif without sites adds the
  // presence term once.
  const struct {
    int r, m;
  } shapes[] = {{1, 1}, {2, 1}, {2, 3}, {7, 3}, {8, 3}};
  for (const auto &shape : shapes) {
    allCons.r = shape.r;
    allCons.m = shape.m;
    modelStruct other = initializeNullModel(X, allCons);
    EXPECT_NEAR(fullPosterior(X, other, allCons),
                10 * std::log(1.1) + shape.m * 10 * std::log(10.1 / 10.2), 1e-9)
        << "r " << shape.r << " m " << shape.m;
  }
}

// Kept terms give the bits of a fresh evaluation after any sequence of
// moves, on the model they were kept for and on another one, and after the
// pseudocounts change.
TEST(FullPosterior, KeptTermsGiveTheFreshScore) {
  testsupport::RandomModelOptions options;
  options.r = 4;
  options.m = 3;
  options.seed = 5;
  testsupport::RandomModelCase c = testsupport::buildRandomModel(options);
  modelStruct other = makeACopyOfModel(c.model);
  runWorkspace run(3);
  posteriorTerms kept;
  for (int step = 0; step < 400; step++) {
    const int seq = step % c.model.numOfSequences;
    if (step % 3 == 0)
      sampleI(c.X, c.model, seq, c.allCons, run);
    else
      samplezAO(c.X, c.model, step % c.model.numOfMotifs, seq, 1.0, c.allCons, run);
    // The score's pseudocounts change halfway (the moves keep theirs).
    structForAllConstants scoring = c.allCons;
    if (step >= 200) scoring.pseudoA = 0.3;
    const modelStruct &scored = step % 7 == 0 ? other : c.model;
    ASSERT_EQ(fullPosterior(c.X, scored, scoring, kept), fullPosterior(c.X, scored, scoring))
        << "step " << step;
  }
}

// Counts with the same integer part share a slot of the kept count terms;
// scoring them in turn must never give one the other's term.
TEST(FullPosterior, KeptTermsTellCountsOfOneSlotApart) {
  testsupport::RandomModelOptions options;
  options.r = 3;
  options.m = 2;
  options.seed = 8;
  testsupport::RandomModelCase c = testsupport::buildRandomModel(options);
  modelStruct nudged = makeACopyOfModel(c.model);
  for (int j = 0; j < nudged.numOfRegProgs; j++)
    for (int k = 0; k < nudged.numOfMotifs; k++) {
      nudged.VAcounts[j][k] += 1e-6;
      nudged.VPcounts[j][k] -= 1e-6;
    }
  nudged.gammaCounts[0] += 1e-6;
  posteriorTerms kept;
  for (int turn = 0; turn < 4; turn++) {
    const modelStruct &scored = turn % 2 ? nudged : c.model;
    ASSERT_EQ(fullPosterior(c.X, scored, c.allCons, kept), fullPosterior(c.X, scored, c.allCons))
        << "turn " << turn;
  }
  EXPECT_NE(fullPosterior(c.X, nudged, c.allCons), fullPosterior(c.X, c.model, c.allCons));
}

TEST(FullPosterior, ZeroPseudocountsStayFinite) {
  auto allCons = smallSettings(3, 2, 0);
  allCons.pseudo = allCons.pseudoA = allCons.pseudoP = allCons.pseudoGamma = 0;
  FASTA X = testsupport::storeFromSequences({"ACGTACGTAC", "TTGACCATGA"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  placeSite(X, model, 0, 0, 2, allCons);
  const double score = fullPosterior(X, model, allCons);
  EXPECT_TRUE(std::isfinite(score)) << score;
}

// The score in its likelihood form: background, motif terms, program sizes
// and the presence rates of every program.
TEST(FullPosterior, MatchesLikelihoodForm) {
  auto allCons = smallSettings(3, 2, 0);
  FASTA X = testsupport::storeFromSequences(
      {"ACGTACGTAC", "TTGACCATGA", "GGGCCCAAAT", "CATCATCATC", "AAAACCCCGG"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  placeSite(X, model, 0, 0, 1, allCons);
  placeSite(X, model, 2, 0, 5, allCons);
  placeSite(X, model, 3, 0, 0, allCons);
  placeSite(X, model, 2, 1, 0, allCons);
  testsupport::setProgram(model, 2, 2);
  testsupport::setProgram(model, 3, 2);
  testsupport::setProgram(model, 4, 1);

  const double N = 5;
  double expected = -model.totDenom + model.partZ[0] + model.partZ[1] - N * std::log(N);
  for (int j = 0; j < 3; j++) {
    const double n = model.gammaCounts[j] - allCons.pseudoGamma;
    if (n > 0) expected += n * std::log(model.gammaCounts[j]);
    for (int k = 0; k < 2; k++) {
      const double A = model.VAcounts[j][k], P = model.VPcounts[j][k], S = A + P;
      const double nA = A - allCons.pseudoA, nP = P - allCons.pseudoP;
      expected += nA * std::log(A / S) + nP * std::log(P / S);
    }
  }
  EXPECT_NEAR(fullPosterior(X, model, allCons), expected, 1e-9);
  EXPECT_LT(model.totDenom, 0);
}

TEST(WindowScores, UnusableAndOverlappingWindows) {
  auto allCons = smallSettings(1, 2, 0);
  FASTA X = testsupport::storeFromSequences({"ACGTNACGTACG"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  placeSite(X, model, 0, 1, 6, allCons);  // motif 1 on positions 6..8

  struct Case {
    int start;
    bool usable;
    bool free;
  } cases[] = {
      {-1, false, false},  // no site
      {2, false, false},   // covers the N at 4
      {10, false, false},  // runs past the end
      {12, false, false},  // starts past the end
      {0, true, true},
      {9, true, true},     // touches motif 1 only
      {8, true, false},    // shares position 8 with motif 1
  };
  for (const Case &c : cases) {
    model.z[0][0] = c.start;
    const double ao = testsupport::scorePieceByMotifAO(X, model, 0, 0);
    const double prob = testsupport::scorePieceByMotif(X, model, 0, 0);
    if (!c.usable) {
      EXPECT_EQ(ao, 0) << "start " << c.start;
      EXPECT_EQ(prob, 0) << "start " << c.start;
      continue;
    }
    EXPECT_GT(ao, 0) << "start " << c.start;
    if (c.free)
      EXPECT_NEAR(prob, ao / std::pow(model.motifs[0].total, 3), 1e-15) << "start " << c.start;
    else
      EXPECT_EQ(prob, 0) << "start " << c.start;
  }
}

TEST(WindowScores, ProductOfCounts) {
  auto allCons = smallSettings(1, 1, 0);
  FASTA X = testsupport::storeFromSequences({"ACGTTT", "ACTAAA"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  placeSite(X, model, 0, 0, 0, allCons);  // ACG: counts 1.1 on the diagonal
  model.z[1][0] = 0;                      // score ACT without placing it
  EXPECT_NEAR(testsupport::scorePieceByMotifAO(X, model, 0, 1), 1.1 * 1.1 * 0.1, 1e-12);
  EXPECT_NEAR(testsupport::scorePieceByMotif(X, model, 0, 1), (1.1 / 1.4) * (1.1 / 1.4) * (0.1 / 1.4), 1e-12);
}

}  // namespace
