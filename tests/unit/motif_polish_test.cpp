// The expectation-maximisation polish: it never lowers the evidence, and it
// gives a weak motif held by its strongest sites the rest of them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "learning/motif_polish.h"
#include "model/consistency.h"
#include "models.h"
#include "sampler/evidence.h"

using namespace testsupport;

TEST(MotifPolish, NeverLowersTheEvidenceAndLeavesAConsistentModel) {
  for (RandomModelOptions o : propertyCases()) {
    o.numOfSequences = 12;
    for (unsigned int seed = 1; seed <= 4; seed++) {
      RandomModelCase c = buildRandomModel(o, seed);
      c.allCons.minsites = 0;
      runWorkspace run(seed);
      run.reserve(c.X, c.model);
      const double before = modelEvidence(c.X, c.model, c.allCons, run);
      const double after = polishMotifs(c.X, c.model, before, c.allCons, run, nullptr);
      EXPECT_GE(after, before) << o.name << " seed " << seed;
      EXPECT_NEAR(after, modelEvidence(c.X, c.model, c.allCons, run), 1e-9) << o.name;
      EXPECT_EQ(checkConsistency(c.X, c.model, c.allCons), 1) << o.name << " seed " << seed;
    }
  }
}

TEST(MotifPolish, RecoversTheWeakSitesOfAMotifHeldByItsStrongestOnes) {
  // 80 random sequences of 200 bases; 50 carry TGACGTCA with one or two of
  // its bases changed at random in most of them, on either strand. The
  // model starts with the motif's 15 exact sites only.
  const std::string consensus = "TGACGTCA";
  std::mt19937 rng(11);
  structForAllConstants allCons = smallSettings(1, 1, 1, 6, 8, 12);
  allCons.minsites = 0;
  std::vector<std::string> seqs;
  std::vector<int> planted;  // forward start, -1 for none
  std::vector<Site> strongest;
  int nearConsensus = 0;  // planted sites one base or less from the consensus
  for (int i = 0; i < 80; i++) {
    std::string s = randomDNA(rng, 200);
    int at = -1;
    if (i < 50) {
      at = static_cast<int>(rng() % 190);
      std::string site = consensus;
      const int changes = i < 15 ? 0 : 1 + static_cast<int>(rng() % 2);
      for (int c = 0; c < changes; c++) site[rng() % 8] = "ACGT"[rng() % 4];
      s.replace(at, 8, site);
      int differ = 0;
      for (int j = 0; j < 8; j++) differ += site[j] != consensus[j];
      nearConsensus += differ <= 1;
      if (i < 15) strongest.push_back({i, 0, at});
    }
    seqs.push_back(s);
    planted.push_back(at);
  }
  FASTA X = storeFromSequences(seqs, allCons);
  modelStruct model = modelWithSites(X, allCons, strongest);
  runWorkspace run(1);
  run.reserve(X, model);

  // A site is found when it lies on the planted window, either strand.
  auto found = [&](const modelStruct &m) {
    int hits = 0, others = 0;
    for (int i = 0; i < 80; i++) {
      const int z = m.z[i][0];
      if (z < 0) continue;
      const int forward = z <= (X.length[i] - 1) / 2 ? z : X.length[i] - z - 8;
      (forward == planted[i] ? hits : others)++;
    }
    return std::pair(hits, others);
  };
  const motifPolish polish = polishMotif(X, model, 0, allCons, run);
  EXPECT_GT(polish.lastObjective, polish.firstObjective);
  EXPECT_GT(polish.iterations, 1);

  const double before = modelEvidence(X, model, allCons, run);
  const double after = polishMotifs(X, model, before, allCons, run, nullptr);
  EXPECT_GT(after, before);
  const auto [hits, others] = found(model);
  // A site two bases from the consensus is as likely as a chance window in
  // 400 (about 1.5 such windows in a sequence): the ones a base or less
  // away are the ones to recover, nine in ten of them at least (a chance
  // window may still outscore one); the start held 15.
  EXPECT_GE(10 * hits, 9 * nearConsensus);
  EXPECT_LE(others, 5);
  EXPECT_EQ(checkConsistency(X, model, allCons), 1);
}
