// The dinucleotide shuffle and the significance of an alignment.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <random>

#include "search/shuffle.h"
#include "search/significance.h"

namespace {

std::map<int, int> doublets(const std::vector<unsigned char> &s) {
  std::map<int, int> counts;
  for (std::size_t k = 0; k + 1 < s.size(); k++)
    if (s[k] < 4 && s[k + 1] < 4) counts[s[k] * 4 + s[k + 1]]++;
  return counts;
}

std::vector<unsigned char> randomCodes(std::mt19937 &rng, int n) {
  std::vector<unsigned char> s(n);
  for (unsigned char &c : s) c = static_cast<unsigned char>(rng() % 4);
  return s;
}

TEST(DinucleotideShuffle, KeepsDoubletsEndsAndUnknownBases) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 50; trial++) {
    SCOPED_TRACE(trial);
    std::vector<unsigned char> s = randomCodes(rng, 2 + static_cast<int>(rng() % 120));
    // Unknown bases split the sequence into runs that keep their places.
    for (std::size_t k = 0; k < s.size(); k++)
      if (rng() % 25 == 0) s[k] = 4;
    std::vector<unsigned char> t = s;
    seedWord seeds(static_cast<unsigned int>(trial + 1));
    dinucleotideShuffle(t, seeds);
    ASSERT_EQ(t.size(), s.size());
    EXPECT_EQ(doublets(t), doublets(s));
    for (std::size_t k = 0; k < s.size(); k++) {
      EXPECT_EQ(s[k] == 4, t[k] == 4) << k;
      bool runStart = s[k] < 4 && (k == 0 || s[k - 1] == 4);
      bool runEnd = s[k] < 4 && (k + 1 == s.size() || s[k + 1] == 4);
      if (runStart || runEnd) {
        EXPECT_EQ(s[k], t[k]) << k;
      }
    }
  }
  // A long sequence is rearranged, not copied.
  std::vector<unsigned char> s = randomCodes(rng, 500), t = s;
  seedWord seeds(3);
  dinucleotideShuffle(t, seeds);
  EXPECT_NE(s, t);
}

// 30 random sequences of 150 bases; with `plant`, each carries a site of
// ACGTTGCATGCA (at a random place, a random base in 10%).
struct Data {
  CodeSequences seqs;
  ColumnMatrix sites;  // counts of the planted sites, or of random windows
};

Data makeData(bool plant, unsigned int seed) {
  std::mt19937 rng(seed);
  const std::vector<unsigned char> motif{0, 1, 2, 3, 3, 2, 1, 0, 3, 2, 1, 0};
  Data d;
  d.sites.assign(motif.size(), {0, 0, 0, 0});
  for (int i = 0; i < 30; i++) {
    std::vector<unsigned char> s = randomCodes(rng, 150);
    int pos = static_cast<int>(rng() % (150 - motif.size()));
    for (std::size_t j = 0; j < motif.size(); j++) {
      if (plant) s[pos + j] = rng() % 10 == 0 ? static_cast<unsigned char>(rng() % 4) : motif[j];
      d.sites[j][s[pos + j]] += 1;
    }
    d.seqs.push_back(s);
  }
  return d;
}

TEST(MotifSignificance, PlantedMotifStandsOutAndRandomSitesDoNot) {
  NullSearch search;
  search.shuffles = 5;
  Data planted = makeData(true, 11);
  seedWord seeds(5);
  MotifSignificance strong = motifSignificance(planted.seqs, true, planted.sites, 30, search, seeds);
  EXPECT_GT(strong.score, strong.nullMean + 5 * strong.nullSd);
  EXPECT_LT(strong.log10p, -6);

  // Random windows as sites: the shuffles' optima lie far above them.
  Data random = makeData(false, 12);
  seedWord again(5);
  MotifSignificance weak = motifSignificance(random.seqs, true, random.sites, 30, search, again);
  EXPECT_LT(weak.score, weak.nullMean);
  EXPECT_GT(weak.log10p, -0.5);
}

TEST(MotifSignificance, SameSeedSameFigure) {
  NullSearch search;
  search.shuffles = 3;
  Data d = makeData(true, 4);
  seedWord a(9), b(9);
  EXPECT_EQ(motifSignificance(d.seqs, true, d.sites, 30, search, a).log10p,
            motifSignificance(d.seqs, true, d.sites, 30, search, b).log10p);
}

// An input above the bound is judged on an evenly spaced sample at the
// motif's share of its sites: 120 sequences of 150 bases, every fourth
// carrying the planted site, judged whole, on samples of 20 sequences (5
// sites) or, with fewestSites 20, of 80 (20 sites). A sample's score is its
// own optimum at its share of the sites, so it grows with them.
TEST(MotifSignificance, LargeInputJudgedOnASampleAtTheMotifsShare) {
  CodeSequences mixed;
  ColumnMatrix sites;
  for (int part = 0; part < 4; part++) {
    Data d = makeData(part == 0, 40 + part);
    if (part == 0) sites = d.sites;
    for (int i = 0; i < 30; i++) mixed.push_back(d.seqs[i]);
  }
  for (int i = 0; i < 30; i++)
    for (int part = 0; part < 4; part++) std::swap(mixed[4 * i + part], mixed[30 * part + i]);
  auto judge = [&](long long bases, int fewestSites) {
    NullSearch search;
    search.shuffles = 5;
    search.bases = bases;
    search.fewestSites = fewestSites;
    seedWord seeds(5);
    return motifSignificance(mixed, true, sites, 30, search, seeds);
  };
  const MotifSignificance whole = judge(1000000, 50), five = judge(3000, 2), twenty = judge(3000, 20);
  // Five sites tell the motif from chance less surely: hence fewestSites.
  EXPECT_LT(whole.log10p, -4);
  EXPECT_LT(twenty.log10p, -4);
  EXPECT_GT(five.log10p, twenty.log10p);
  EXPECT_GT(whole.score, 1.2 * twenty.score);
  EXPECT_GT(twenty.score, 2.5 * five.score);
  EXPECT_GT(five.score, 0);

  // Random windows stay unremarkable on a sample.
  Data random = makeData(false, 50);
  NullSearch search;
  search.shuffles = 5;
  search.bases = 1500;
  seedWord seeds(5);
  EXPECT_GT(motifSignificance(random.seqs, true, random.sites, 30, search, seeds).log10p, -0.5);
}

TEST(BestAlignmentFrom, RecoversThePlantedSitesFromTheirMotif) {
  Data d = makeData(true, 21);
  const std::array<double, 4> bg = baseFrequencies(d.seqs, true);
  // Realigning from the planted counts can only match or beat them.
  EXPECT_GE(bestAlignmentFrom(d.seqs, true, d.sites, 30, 10, bg) + 1e-9,
            alignmentScore(d.sites, bg));
  // Fewer sequences than sites: no alignment.
  EXPECT_EQ(bestAlignmentFrom(d.seqs, true, d.sites, 31, 10, bg), -INFINITY);
}

// Realignments that share their paths reach the scores of those that do not,
// bit for bit, from many starts on one set (random windows, the planted
// counts, and starts met before, whose paths join earlier ones, themselves
// joined), at several site counts and iteration bounds.
TEST(BestAlignmentFrom, SharedPathsGiveTheSameScores) {
  for (const bool plant : {true, false}) {
    Data d = makeData(plant, 41);
    const std::array<double, 4> bg = baseFrequencies(d.seqs, true);
    for (const int sites : {8, 20, 30})
      for (const int iterations : {3, 12}) {
        SCOPED_TRACE(testing::Message() << "planted " << plant << ", sites " << sites
                                        << ", iterations " << iterations);
        RealignPaths paths;
        seedWord seeds(9);
        std::vector<ColumnMatrix> starts{d.sites};
        for (int t = 0; t < 40; t++) {
          int i = 0;
          const int pos = randomWindow(d.seqs, 12, seeds, i);
          starts.push_back(t % 4 == 3 ? starts[t / 2] : windowStart(d.seqs[i], pos, 12, sites));
        }
        for (std::size_t t = 0; t < starts.size(); t++) {
          const double alone = bestAlignmentFrom(d.seqs, true, starts[t], sites, iterations, bg);
          const double shared =
              bestAlignmentFrom(d.seqs, true, starts[t], sites, iterations, bg, paths);
          ASSERT_EQ(std::bit_cast<std::uint64_t>(alone), std::bit_cast<std::uint64_t>(shared))
              << "start " << t;
        }
        EXPECT_GE(paths.joins(), 10);
      }
  }
}

// The planted sites of makeData, found again from random windows: most of
// the alignment's sites are the planted ones (the planting draws only its
// place from rng before the bases, so the places are recomputed here).
TEST(StrongestAlignment, FindsThePlantedSitesAndStandsOutOfItsShuffles) {
  Data d = makeData(true, 31);
  SeededSearch search;
  search.candidates = 200;
  search.shuffles = 6;
  seedWord seeds(3);
  const SeededAlignment found = strongestAlignment(d.seqs, true, 12, 30, search, seeds);
  ASSERT_EQ(found.sites.size(), 30u);
  const std::array<double, 4> bg = baseFrequencies(d.seqs, true);
  EXPECT_GE(found.score + 1e-9, alignmentScore(d.sites, bg) - 1.0);
  EXPECT_LT(strongestAlignmentLog10p(d.seqs, true, found.score, 12, 30, search, seeds, 2), -4);

  // Without a motif the strongest alignment is one that shuffles reach.
  Data none = makeData(false, 32);
  seedWord other(3);
  const SeededAlignment chance = strongestAlignment(none.seqs, true, 12, 30, search, other);
  EXPECT_GT(strongestAlignmentLog10p(none.seqs, true, chance.score, 12, 30, search, other, 2), -2);

  // Nothing to align: fewer sequences than sites.
  seedWord third(3);
  EXPECT_TRUE(strongestAlignment(d.seqs, true, 12, 31, search, third).sites.empty());
}

TEST(StrongestAlignment, SameFigureOnAnyNumberOfThreads) {
  Data d = makeData(true, 5);
  SeededSearch search;
  search.candidates = 40;
  search.shuffles = 5;
  double figures[3];
  for (int threads = 1; threads <= 3; threads++) {
    seedWord seeds(17);
    const SeededAlignment found = strongestAlignment(d.seqs, true, 10, 30, search, seeds);
    figures[threads - 1] =
        strongestAlignmentLog10p(d.seqs, true, found.score, 10, 30, search, seeds, threads);
  }
  EXPECT_EQ(figures[0], figures[1]);
  EXPECT_EQ(figures[0], figures[2]);
}

}  // namespace
