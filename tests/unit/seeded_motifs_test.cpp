// The several-motif seeded search: two planted motifs of different widths
// and shares are both found, each on its own sites and at about its own
// width; random sequences give none; a planted repeat comes back marked as
// of low complexity, and the runs are offered it only when asked; the
// result does not depend on the threads.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "learning/seeded_motif.h"
#include "models.h"
#include "search/seeded_motifs.h"
#include "test_store.h"

namespace {

struct Planted {
  int seq, pos;
};

struct PlantedStore {
  FASTA X;
  std::vector<Planted> a, b;  // the sites of each planted motif
};

// 60 random sequences of 200 bases. Motif a, GATTACAGCC (one base in eight
// changed), sits in every sequence; motif b, the spaced TGTGA-N6-TCACA (one
// base in twenty changed), in every third one; with `repeat`, every other
// sequence holds 24 bases of (CA)n instead.
PlantedStore plantedStore(bool plant, bool repeat, const structForAllConstants &allCons) {
  std::mt19937 rng(plant ? 17 : 18);
  PlantedStore store;
  std::vector<std::string> seqs;
  auto mutated = [&](std::string site, unsigned every) {
    for (char &c : site)
      if (c == 'N' || rng() % every == 0) c = "ACGT"[rng() % 4];
    return site;
  };
  for (int i = 0; i < 60; i++) {
    std::string s = testsupport::randomDNA(rng, 200);
    if (plant) {
      const int at = static_cast<int>(rng() % 60);
      s.replace(at, 10, mutated("GATTACAGCC", 8));
      store.a.push_back({i, at});
      if (i % 3 == 0) {
        const int bt = 100 + static_cast<int>(rng() % 60);
        s.replace(bt, 16, mutated("TGTGANNNNNNTCACA", 20));
        store.b.push_back({i, bt});
      }
    }
    if (repeat && i % 2 == 1) s.replace(80, 24, "CACACACACACACACACACACACA");
    seqs.push_back(s);
  }
  store.X = testsupport::storeFromSequences(seqs, allCons);
  return store;
}

structForAllConstants settings() {
  structForAllConstants allCons = testsupport::defaultSettings();
  allCons.seededStarts = 60;
  allCons.discover = 1;
  allCons.threads = 2;
  return allCons;
}

// The planted sites that a site of the motif covers for half their width.
int hits(const seededMotif &motif, const std::vector<Planted> &planted, int width) {
  int n = 0;
  for (const Planted &p : planted)
    for (const AlignedSite &site : motif.alignment.sites)
      if (site.seq == p.seq && 2 * (std::min(site.pos + motif.width, p.pos + width) -
                                    std::max(site.pos, p.pos)) >= width)
        n++;
  return n;
}

TEST(SeededMotifs, FindsTwoPlantedMotifsOfTheirOwnWidthsAndShares) {
  const structForAllConstants allCons = settings();
  const PlantedStore store = plantedStore(true, false, allCons);
  const std::vector<seededMotif> found = findSeededMotifs(store.X, allCons);
  const seededMotif *a = nullptr, *b = nullptr;
  for (const seededMotif &m : found) {
    EXPECT_FALSE(m.lowComplexity);
    EXPECT_LT(m.log10p, std::log10(kSeededMotifLevel));
    if (hits(m, store.a, 10) > 40) a = &m;
    if (hits(m, store.b, 16) > 14) b = &m;
  }
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_GE(a->width, 8);
  EXPECT_LE(a->width, 12);
  EXPECT_GE(b->width, 14);
  EXPECT_LE(b->width, 20);
  // Motif b keeps to its own sequences.
  EXPECT_LE(static_cast<int>(b->alignment.sites.size()), 25);

  structForAllConstants one = allCons;
  one.threads = 1;
  const std::vector<seededMotif> again = findSeededMotifs(store.X, one);
  ASSERT_EQ(again.size(), found.size());
  for (std::size_t k = 0; k < found.size(); k++) {
    EXPECT_EQ(again[k].width, found[k].width);
    EXPECT_EQ(again[k].log10p, found[k].log10p);
    EXPECT_EQ(again[k].alignment.counts, found[k].alignment.counts);
  }
}

TEST(SeededMotifs, NoneInRandomSequencesOrWhenOff) {
  const structForAllConstants allCons = settings();
  EXPECT_TRUE(findSeededMotifs(plantedStore(false, false, allCons).X, allCons).empty());
  structForAllConstants off = allCons;
  off.seededStarts = 0;
  EXPECT_TRUE(findSeededMotifs(plantedStore(true, false, off).X, off).empty());
}

TEST(SeededMotifs, ARepeatIsMarkedAndOfferedOnlyWhenKept) {
  structForAllConstants allCons = settings();
  const PlantedStore store = plantedStore(false, true, allCons);
  const std::vector<seededMotif> found = findSeededMotifs(store.X, allCons);
  ASSERT_FALSE(found.empty());
  for (const seededMotif &m : found) EXPECT_TRUE(m.lowComplexity);
  EXPECT_TRUE(analysisSeededMotifs(store.X, allCons).empty());
  allCons.keepLowComplexity = 1;
  EXPECT_EQ(analysisSeededMotifs(store.X, allCons).size(), found.size());
}

}  // namespace
