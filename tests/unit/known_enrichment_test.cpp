// Known-motif enrichment: the scan against a plain one, the threshold and the
// tail against enumeration, the q-values, and the table on planted and
// motif-free inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "search/known_enrichment.h"

namespace {

using Codes = std::vector<unsigned char>;

// Codes 0 to 3 are the bases and 4 is an unknown one. With the default chance of 0 no 4 appears,
// because u is never below 0.
Codes randomCodes(std::mt19937 &rng, int n, double unknown = 0) {
  std::uniform_real_distribution<double> u(0, 1);
  Codes s(n);
  for (unsigned char &c : s) c = u(rng) < unknown ? 4 : static_cast<unsigned char>(rng() % 4);
  return s;
}

ColumnMatrix randomMatrix(std::mt19937 &rng, int w) {
  // A gamma shape well below 1 makes uneven columns, many entries near zero beside a few large
  // ones, so the scores spread widely.
  std::gamma_distribution<double> g(0.4, 1.0);
  ColumnMatrix m(w);
  for (auto &col : m)
    for (double &v : col) v = g(rng) * 10;
  return m;
}

// The best window score of seq, on both strands, added column by column.
int bestScore(const Codes &seq, const ScoredMatrix &m, bool bothStrands) {
  // This value is also the answer for a sequence shorter than the matrix, which has no window to
  // score.
  int best = std::numeric_limits<int>::min();
  const auto strand = [&](const ScoredMatrix::Strand &s) {
    const std::size_t w = s.columns.size();
    for (std::size_t pos = 0; pos + w <= seq.size(); pos++) {
      // The sum is held in a long and clamped before it becomes an int, so that several very low
      // column scores cannot wrap round into a high one.
      long score = 0;
      // Sequence codes index the column directly, so each scored column needs an entry for code 4
      // beside the four bases.
      for (std::size_t j = 0; j < w; j++) score += s.columns[j][seq[pos + j]];
      if (score > best) best = static_cast<int>(std::max<long>(score, std::numeric_limits<int>::min()));
    }
  };
  strand(m.forward);
  if (bothStrands) strand(m.reverse);
  return best;
}

}  // namespace

TEST(KnownEnrichment, ScanAgreesWithThePlainScan) {
  std::mt19937 rng(11);
  const std::array<double, 4> bg{0.3, 0.2, 0.2, 0.3};
  int carrying = 0, cases = 0;
  for (int w = 1; w <= 14; w++) {
    for (int rep = 0; rep < 20; rep++) {
      const ScoredMatrix m = scoredMatrix(randomMatrix(rng, w), bg, 0.002);
      // Lengths run from 0 to 79, which brings in empty sequences and ones shorter than the
      // matrix.
      const Codes seq = randomCodes(rng, static_cast<int>(rng() % 80), 0.05);
      for (bool both : {false, true}) {
        // The length is tested apart from the score, so a sequence without a window counts as
        // carrying no site whatever the threshold is.
        const bool want = !seq.empty() && seq.size() >= static_cast<std::size_t>(w) &&
                          bestScore(seq, m, both) >= m.threshold;
        EXPECT_EQ(carriesSite(seq, m, both), want) << "w " << w << " rep " << rep;
        carrying += want;
        cases++;
      }
    }
  }
  // Both outcomes are exercised.
  EXPECT_GT(carrying, cases / 10);
  // There are 14 widths times 20 repeats times 2 strand settings, 560 cases, so between 57 and 503
  // of them must carry a site.
  EXPECT_LT(carrying, cases * 9 / 10);
}

TEST(KnownEnrichment, ThresholdIsTheLowestScoreAsRareAsTheChance) {
  std::mt19937 rng(5);
  const std::array<double, 4> bg{0.35, 0.15, 0.15, 0.35};
  for (int w : {1, 3, 6}) {
    for (double chance : {0.3, 0.01, 1e-4}) {
      const ScoredMatrix m = scoredMatrix(randomMatrix(rng, w), bg, chance);
      // Every word, with its chance under the background.
      std::map<int, double> dist;
      // Four to the power w words, at most 4096 for w = 6, few enough to list them all.
      const int words = 1 << (2 * w);
      for (int word = 0; word < words; word++) {
        int score = 0;
        double p = 1;
        for (int j = 0; j < w; j++) {
          // Two bits of the word give one base, lowest bits first: word 27 reads as the codes 3,
          // 2, 1.
          const int b = (word >> (2 * j)) & 3;
          score += m.forward.columns[j][b];
          p *= bg[b];
        }
        // Words with equal scores are pooled, since a threshold lets all of them through or none.
        dist[score] += p;
      }
      double atLeast = 0;
      for (const auto &[score, p] : dist)
        if (score >= m.threshold) atLeast += p;
      const int top = dist.rbegin()->first;
      if (m.threshold < top) {
        // The small factor allows for rounding in a sum of up to 4096 products.
        EXPECT_LE(atLeast, chance * (1 + 1e-9)) << w << " " << chance;
        // One unit lower would let more through than the chance.
        double lower = 0;
        for (const auto &[score, p] : dist)
          if (score >= m.threshold - 1) lower += p;
        EXPECT_GT(lower, chance) << w << " " << chance;
      } else {
        // Even the best score may be more common than the chance. With w = 1 and a chance of 0.01
        // the rarest base has 0.15, so the threshold rests on the top score.
        EXPECT_EQ(m.threshold, top);
        EXPECT_GT(atLeast, chance);
      }
    }
  }
}

TEST(KnownEnrichment, UpperTailIsTheEnumeratedOne) {
  const std::vector<std::vector<double>> sets = {
      {0.2, 0.2, 0.4, 0.6, 0.8, 0.8, 0.8},
      {1.0, 0.0, 0.25, 0.5, 0.25},
      {0.2},
      {},
  };
  for (const std::vector<double> &q : sets) {
    const int n = static_cast<int>(q.size());
    std::vector<double> pmf(n + 1, 0.0);
    // Each mask is one outcome, bit i saying whether event i happened, and its probability goes to
    // the entry for its number of set bits. The empty set has the single mask 0, which gives
    // pmf[0] = 1.
    for (int mask = 0; mask < (1 << n); mask++) {
      double p = 1;
      int k = 0;
      for (int i = 0; i < n; i++) {
        const bool on = (mask >> i) & 1;
        p *= on ? q[i] : 1 - q[i];
        k += on;
      }
      pmf[k] += p;
    }
    // The loop goes one past n, where the tail is zero. The second set reaches zero already at 5,
    // as one of its five chances is 0. There the logarithm must be a large negative number.
    for (int observed = 0; observed <= n + 1; observed++) {
      double tail = 0;
      for (int k = observed; k <= n; k++) tail += pmf[k];
      const double got = log10UpperTail(q, observed);
      if (tail > 0)
        EXPECT_NEAR(got, std::log10(tail), 1e-9) << "n " << n << " observed " << observed;
      else
        EXPECT_LE(got, -299) << "n " << n << " observed " << observed;
    }
  }
  // Far in the tail it stays finite and ordered.
  std::vector<double> many(500, 0.2);
  // The expected number is 100, so both counts lie far out: the tail at 400 is near 1e-182.
  EXPECT_LT(log10UpperTail(many, 400), log10UpperTail(many, 300));
  EXPECT_GT(log10UpperTail(many, 400), -301);
}

TEST(KnownEnrichment, QValuesAreBenjaminiHochberg) {
  const std::vector<double> p{0.01, 0.04, 0.03, 0.5};
  std::vector<double> lp;
  for (double v : p) lp.push_back(std::log10(v));
  const std::vector<double> q = log10QValues(lp);
  // In rising order the values times 4 over their rank are 0.04, 0.06, 0.0533 and 0.5. A q-value
  // may not exceed that of a larger p, so 0.03 takes 0.0533 from 0.04. Results stay in input
  // order.
  const std::vector<double> want{0.04, 0.04 * 4 / 3, 0.04 * 4 / 3, 0.5};
  for (std::size_t i = 0; i < p.size(); i++) EXPECT_NEAR(std::pow(10, q[i]), want[i], 1e-12) << i;
}

namespace {

// Three matrices: a sharp 10-column one that is planted, a second sharp one
// that is not, and a flat one.
std::vector<MotifCollection> collection() {
  MotifCollection db;
  db.path = "test.jaspar";
  const auto sharp = [](const char *word) {
    ColumnMatrix m;
    for (const char *c = word; *c; c++) {
      std::array<double, 4> col{1, 1, 1, 1};
      // The word's base gets 17 of the column's 20 counts, a share of 0.85.
      col[std::string("ACGT").find(*c)] = 17;
      m.push_back(col);
    }
    return m;
  };
  db.motifs.push_back({"T0001.1 planted", sharp("GATTACAGCG")});
  db.motifs.push_back({"T0002.1 absent", sharp("CCTTGGAAGT")});
  db.motifs.push_back({"T0003.1 flat", ColumnMatrix(8, std::array<double, 4>{5, 5, 5, 5})});
  return {db};
}

}  // namespace

TEST(KnownEnrichment, PlantedMatrixLeadsAndMotifFreeInputCallsNothing) {
  const std::vector<MotifCollection> dbs = collection();
  std::mt19937 rng(3);
  CodeSequences planted, plain;
  for (int i = 0; i < 120; i++) {
    Codes s = randomCodes(rng, 300, 0.01);
    // The copy is taken before planting, so the two inputs differ only in the planted sites.
    plain.push_back(s);
    if (i % 2 == 0) {
      const std::string site = "GATTACAGCG";
      // A start is at most 279, so the ten bases end by 288, inside the 300.
      const int at = static_cast<int>(rng() % 280);
      for (int j = 0; j < 10; j++)
        s[at + j] = static_cast<unsigned char>(std::string("ACGT").find(site[j]));
    }
    planted.push_back(s);
  }
  std::vector<double> byThreads;
  for (int threads : {1, 3}) {
    // A fresh seed word for each thread count, so that both runs begin from the same random state
    // and their tables can be compared exactly.
    seedWord seeds(9);
    const std::vector<KnownEnrichment> found =
        knownEnrichment(planted, true, dbs, EnrichmentScan{}, seeds, threads);
    ASSERT_EQ(found.size(), 3u);
    for (const KnownEnrichment &e : found) byThreads.push_back(e.log10p);
    EXPECT_EQ(found[0].motif->name, "T0001.1 planted");
    // Half of the 120 sequences hold an exact copy, and chance sites in the others may only add to
    // those 60.
    EXPECT_GE(found[0].inputCarriers, 60);
    EXPECT_EQ(found[0].inputSequences, 120);
    EXPECT_EQ(found[0].shuffledSequences, 480);
    EXPECT_LT(found[0].log10q, -10);
    // The E-value is the p-value times the three matrices tested, which in logarithms adds
    // log10(3).
    EXPECT_NEAR(found[0].log10e, found[0].log10p + std::log10(3.0), 1e-12);
    for (std::size_t t = 1; t < found.size(); t++) EXPECT_GT(found[t].log10q, std::log10(kEnrichedLevel));
  }
  // The same table on any number of threads.
  EXPECT_EQ(std::vector<double>(byThreads.begin(), byThreads.begin() + 3),
            std::vector<double>(byThreads.begin() + 3, byThreads.end()));
  seedWord seeds(9);
  for (const KnownEnrichment &e : knownEnrichment(plain, true, dbs, EnrichmentScan{}, seeds, 2))
    EXPECT_GT(e.log10q, std::log10(kEnrichedLevel)) << e.motif->name;
}

TEST(KnownEnrichment, InputAboveAMillionBasesIsScannedOnEvenlySpacedSequences) {
  // 1,200 sequences of 1,000 bases and one of 100,001 (left out): a sample
  // holding a million bases is 1,000 of the short ones.
  std::mt19937 rng(4);
  CodeSequences seqs;
  for (int i = 0; i < 1200; i++) seqs.push_back(randomCodes(rng, 1000));
  // This sequence is excluded for its length, and the others still hold 1,200,000 bases, enough to
  // call for sampling.
  seqs.push_back(randomCodes(rng, 100001));
  MotifCollection db;
  db.motifs.push_back({"T0001.1 one", ColumnMatrix(8, std::array<double, 4>{9, 1, 1, 1})});
  seedWord seeds(2);
  const std::vector<KnownEnrichment> found =
      knownEnrichment(seqs, true, {db}, EnrichmentScan{}, seeds, 1);
  ASSERT_EQ(found.size(), 1u);
  // The count is of the sequences scanned, not of the 1,201 given, and the shuffled set has four
  // for each of them.
  EXPECT_EQ(found[0].inputSequences, 1000);
  EXPECT_EQ(found[0].shuffledSequences, 4000);
}
