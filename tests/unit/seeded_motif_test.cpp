// The seeded motif: found in a store with a planted word, not in one
// without, and placed into a model only where it belongs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "learning/seeded_motif.h"
#include "model/consistency.h"
#include "model/edits.h"
#include "models.h"
#include "test_store.h"

namespace {

// 24 random sequences of 120 bases; with `plant`, each carries a copy of
// GATTACACGTCA (one base in eight changed) on either strand. With `shortOne`
// a 25th sequence is too short for a site.
FASTA store(bool plant, const structForAllConstants &allCons, bool shortOne = false) {
  std::mt19937 rng(plant ? 3 : 4);
  const std::string word = "GATTACACGTCA", reverse = "TGACGTGTAATC";
  std::vector<std::string> seqs;
  for (int i = 0; i < 24; i++) {
    std::string s = testsupport::randomDNA(rng, 120);
    if (plant) {
      std::string site = i % 3 == 0 ? reverse : word;
      for (char &c : site)
        if (rng() % 8 == 0) c = "ACGT"[rng() % 4];
      s.replace(rng() % 100, site.size(), site);
    }
    seqs.push_back(s);
  }
  if (shortOne) seqs.push_back("ACGTNNACGTAC");
  return testsupport::storeFromSequences(seqs, allCons);
}

structForAllConstants settings() {
  structForAllConstants allCons = testsupport::smallSettings(2, 3, 1, 6, 12, 30);
  allCons.minsites = 10;
  allCons.seededStarts = 200;
  allCons.threads = 2;
  return allCons;
}

TEST(SeededMotif, FoundWhereAWordIsPlantedAndNotElsewhere) {
  const structForAllConstants allCons = settings();
  const seededMotif found = findSeededMotif(store(true, allCons), allCons);
  EXPECT_EQ(found.width, 12);
  EXPECT_EQ(found.alignment.sites.size(), 24u);
  EXPECT_LT(found.log10p, -3);

  // A sequence without room for a site does not hide the motif.
  EXPECT_EQ(findSeededMotif(store(true, allCons, true), allCons).alignment.sites.size(), 24u);

  EXPECT_TRUE(findSeededMotif(store(false, allCons), allCons).alignment.sites.empty());
  structForAllConstants off = allCons;
  off.seededStarts = 0;
  EXPECT_TRUE(findSeededMotif(store(true, off), off).alignment.sites.empty());
}

TEST(SeededMotif, PlacedOnceIntoAFreeSlotAndConsistent) {
  const structForAllConstants allCons = settings();
  const FASTA X = store(true, allCons);
  const seededMotif seeded = findSeededMotif(X, allCons);
  ASSERT_FALSE(seeded.alignment.sites.empty());

  modelStruct model = initializeNullModel(X, allCons);
  ASSERT_TRUE(placeSeededMotif(X, model, seeded, allCons));
  EXPECT_EQ(checkConsistency(X, model, allCons), 1);
  EXPECT_EQ(testsupport::sitesOf(model, 0), 24);
  EXPECT_EQ(model.motifs[0].w, 12);
  EXPECT_EQ(seededMotifNumber(X, model, seeded), 1);
  EXPECT_EQ(seededMotifNumber(X, initializeNullModel(X, allCons), seeded), 0);

  // Its sites are taken now: a second copy is not placed, the model stays.
  modelStruct again = makeACopyOfModel(model);
  EXPECT_FALSE(placeSeededMotif(X, again, seeded, allCons));
  testsupport::expectSameModel(again, model);

  // Fewer sites than -S asks for, or no free slot: not placed either.
  structForAllConstants strict = allCons;
  strict.minsites = 25;
  modelStruct empty = initializeNullModel(X, strict);
  EXPECT_FALSE(placeSeededMotif(X, empty, seeded, strict));
  EXPECT_EQ(checkConsistency(X, empty, strict), 1);
  structForAllConstants one = allCons;
  one.m = 1;
  modelStruct full = initializeNullModel(X, one);
  ASSERT_TRUE(placeSeededMotif(X, full, seeded, one));
  EXPECT_FALSE(placeSeededMotif(X, full, seeded, one));
}

// The offer's two bars at their boundaries, on a seeded motif of eight sites
// of width 4 at position 10 of eight sequences (one strand), where motif 0
// already holds a site over `met` of them (and one elsewhere): the motif
// goes into slot 1 while at most a quarter of its sites meet others (the
// rest is placed) and at least -S remain; else the slot stays empty.
TEST(SeededMotif, OfferAtItsBoundaries) {
  structForAllConstants allCons = testsupport::smallSettings(1, 2, 0, 3, 4, 10);
  std::mt19937 rng(8);
  std::vector<std::string> seqs;
  for (int i = 0; i < 8; i++) seqs.push_back(testsupport::randomDNA(rng, 30));
  const FASTA X = testsupport::storeFromSequences(seqs, allCons);
  seededMotif seeded;
  seeded.width = 4;
  for (int i = 0; i < 8; i++) seeded.alignment.sites.push_back({i, 10, false});
  struct Case {
    int met, minsites;
    bool placed;
  } cases[] = {
      {0, 8, true},   // every site placed, exactly -S
      {0, 9, false},  // one fewer than -S
      {2, 6, true},   // a quarter meet: six placed, exactly -S
      {2, 7, false},
      {3, 1, false},  // more than a quarter meet
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.met << " met, -S " << c.minsites);
    allCons.minsites = c.minsites;
    modelStruct model = initializeNullModel(X, allCons);
    for (int i = 0; i < c.met; i++) moveSite(X, model, i, 0, 8 + i % 3, allCons);
    moveSite(X, model, 7, 0, 24, allCons);
    const modelStruct before = makeACopyOfModel(model);
    EXPECT_EQ(placeSeededMotif(X, model, seeded, allCons), c.placed);
    EXPECT_EQ(checkConsistency(X, model, allCons), 1);
    EXPECT_EQ(testsupport::sitesOf(model, 1), c.placed ? 8 - c.met : 0);
    for (int i = 0; i < 8; i++) EXPECT_EQ(model.z[i][0], before.z[i][0]) << "sequence " << i;
  }
}

}  // namespace
