// The expectation-maximisation polish: it gives a weak motif held by its
// strongest sites the rest of them, and its sites are taken over ones the
// evidence chose although their evidence is lower.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "learning/motif_polish.h"
#include "model/consistency.h"
#include "model/edits.h"
#include "models.h"
#include "sampler/evidence.h"

using namespace testsupport;

TEST(MotifPolish, ReturnsTheEvidenceOfAConsistentModel) {
  for (RandomModelOptions o : propertyCases()) {
    o.numOfSequences = 12;
    for (unsigned int seed = 1; seed <= 4; seed++) {
      RandomModelCase c = buildRandomModel(o, seed);
      c.allCons.minsites = 0;
      runWorkspace run(seed);
      run.reserve(c.X, c.model);
      const double before = modelEvidence(c.X, c.model, c.allCons, run);
      const double after = polishMotifs(c.X, c.model, before, c.allCons, run, nullptr);
      EXPECT_NEAR(after, modelEvidence(c.X, c.model, c.allCons, run), 1e-9) << o.name;
      EXPECT_EQ(checkConsistency(c.X, c.model, c.allCons), 1) << o.name << " seed " << seed;
    }
  }
}

namespace {

const std::string kConsensus = "TGACGTCA";

// 80 random sequences of 200 bases; the first 50 carry the consensus at a
// random place with changes(i) of its bases changed at random.
struct PlantedSet {
  std::vector<std::string> seqs;
  std::vector<int> planted;  // forward start, -1 for none
  std::vector<std::string> sites;
};
template <class Changes>
PlantedSet plantConsensus(std::mt19937 &rng, Changes changes) {
  PlantedSet set;
  for (int i = 0; i < 80; i++) {
    std::string s = randomDNA(rng, 200);
    int at = -1;
    if (i < 50) {
      at = static_cast<int>(rng() % 190);
      std::string site = kConsensus;
      const int n = changes(i);
      for (int c = 0; c < n; c++) site[rng() % 8] = "ACGT"[rng() % 4];
      s.replace(at, 8, site);
      set.sites.push_back(site);
    }
    set.seqs.push_back(s);
    set.planted.push_back(at);
  }
  return set;
}

// Motif 0's sites that lie on the planted window (either strand), and the
// others.
std::pair<int, int> plantedFound(const FASTA &X, const modelStruct &m,
                                 const std::vector<int> &planted) {
  int hits = 0, others = 0;
  for (int i = 0; i < m.numOfSequences; i++) {
    const int z = m.z[i][0];
    if (z < 0) continue;
    const int forward = z <= (X.length[i] - 1) / 2 ? z : X.length[i] - z - 8;
    (forward == planted[i] ? hits : others)++;
  }
  return {hits, others};
}

}  // namespace

TEST(MotifPolish, RecoversTheWeakSitesOfAMotifHeldByItsStrongestOnes) {
  // 80 random sequences of 200 bases; 50 carry TGACGTCA with one or two of
  // its bases changed at random in most of them, on either strand. The
  // model starts with the motif's 15 exact sites only.
  std::mt19937 rng(11);
  structForAllConstants allCons = smallSettings(1, 1, 1, 6, 8, 12);
  allCons.minsites = 0;
  const PlantedSet set =
      plantConsensus(rng, [&](int i) { return i < 15 ? 0 : 1 + static_cast<int>(rng() % 2); });
  std::vector<Site> strongest;
  int nearConsensus = 0;  // planted sites one base or less from the consensus
  for (int i = 0; i < 50; i++) {
    int differ = 0;
    for (int j = 0; j < 8; j++) differ += set.sites[i][j] != kConsensus[j];
    nearConsensus += differ <= 1;
    if (i < 15) strongest.push_back({i, 0, set.planted[i]});
  }
  FASTA X = storeFromSequences(set.seqs, allCons);
  modelStruct model = modelWithSites(X, allCons, strongest);
  runWorkspace run(1);
  run.reserve(X, model);

  const motifPolish polish = polishMotif(X, model, 0, allCons, run);
  EXPECT_GT(polish.lastObjective, polish.firstObjective);
  EXPECT_GT(polish.iterations, 1);

  const double before = modelEvidence(X, model, allCons, run);
  const double after = polishMotifs(X, model, before, allCons, run, nullptr);
  EXPECT_GT(after, before);
  const auto [hits, others] = plantedFound(X, model, set.planted);
  // A site two bases from the consensus is as likely as a chance window in
  // 400 (about 1.5 such windows in a sequence): the ones a base or less
  // away are the ones to recover, nine in ten of them at least (a chance
  // window may still outscore one); the start held 15.
  EXPECT_GE(10 * hits, 9 * nearConsensus);
  EXPECT_LE(others, 5);
  EXPECT_EQ(checkConsistency(X, model, allCons), 1);
}

TEST(MotifPolish, TakesThePolishedSitesOverOnesChosenByTheEvidence) {
  // 80 random sequences of 200 bases; 50 carry TGACGTCA with up to two of
  // its bases changed. The model's sites are chosen by the evidence, as the
  // chains choose them: from the planted ones, each sequence in turn moved
  // to its likeliest window or emptied wherever that raises the evidence.
  // Such a choice keeps the strongest sites and chance windows that sharpen
  // the matrix; the polish's sites are truer, yet their whole sites'
  // evidence is lower, and the polish must still be taken.
  std::mt19937 rng(306);
  structForAllConstants allCons = smallSettings(1, 1, 1, 6, 8, 12);
  allCons.minsites = 0;
  const PlantedSet set = plantConsensus(rng, [&](int) { return static_cast<int>(rng() % 3); });
  std::vector<Site> sites;
  for (int i = 0; i < 50; i++) sites.push_back({i, 0, set.planted[i]});
  FASTA X = storeFromSequences(set.seqs, allCons);
  modelStruct model = modelWithSites(X, allCons, sites);
  runWorkspace run(1);
  run.reserve(X, model);
  double chosen = modelEvidence(X, model, allCons, run);
  for (int pass = 0; pass < 2; pass++) {
    const std::vector<int> likeliest = polishMotif(X, model, 0, allCons, run).firstWindow;
    for (int i = 0; i < 80; i++)
      for (int option : {-1, likeliest[i]}) {
        if (option == model.z[i][0]) continue;
        modelStruct moved = makeACopyOfModel(model);
        moveSite(X, moved, i, 0, option, allCons);
        const double e = modelEvidence(X, moved, allCons, run);
        if (e > chosen) {
          chosen = e;
          justCopyModel(moved, model);
        }
      }
  }
  auto hits = [&](const modelStruct &m) { return plantedFound(X, m, set.planted).first; };
  const int before = hits(model);
  const double after = polishMotifs(X, model, chosen, allCons, run, nullptr);
  EXPECT_LT(after, chosen);
  EXPECT_GE(hits(model), before + 8);
  EXPECT_NEAR(after, modelEvidence(X, model, allCons, run), 1e-9);
  EXPECT_EQ(checkConsistency(X, model, allCons), 1);
}
