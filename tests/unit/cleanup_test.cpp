#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/random.h"
#include "model/cleanup.h"
#include "model/consensus.h"
#include "model/consistency.h"
#include "model/model.h"
#include "report/report.h"
#include "sampler/posterior.h"
#include "models.h"
#include "test_store.h"

using testsupport::Site;

namespace {

// Rewinding is needed because the stream has just been written and stands at its end; C also
// requires a repositioning between writing and reading the same stream.
std::string readAll(std::FILE *fp) {
  std::rewind(fp);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, fp)) > 0) text.append(buffer, n);
  return text;
}

// Every meaningful value of two models of the same shape agrees exactly.
bool sameModel(const modelStruct &a, const modelStruct &b) {
  // Floating-point values are compared with ==, not a tolerance: the callers use this to show that
  // a model was not touched, so even a last-bit difference must count.
  if (!(a.z == b.z && a.zDenom == b.zDenom && a.I == b.I && a.totMotifs == b.totMotifs &&
        a.VAcounts == b.VAcounts && a.VPcounts == b.VPcounts && a.gammaCounts == b.gammaCounts &&
        a.partZ == b.partZ && a.totDenom == b.totDenom))
    return false;
  for (int k = 0; k < a.numOfMotifs; k++) {
    const countStruct &x = a.motifs[k], &y = b.motifs[k];
    if (x.w != y.w || x.total != y.total) return false;
    // Only the first w columns take part; what the arrays hold beyond the motif's width does not
    // make two models differ.
    for (int b4 = 0; b4 < 4; b4++)
      for (int j = 0; j < x.w; j++)
        if (x.counts[b4][j] != y.counts[b4][j]) return false;
  }
  return true;
}

// A store of n random sequences of the given length, one strand.
FASTA randomStore(int n, int length, const structForAllConstants &a, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> seqs;
  for (int i = 0; i < n; i++) seqs.push_back(testsupport::randomDNA(rng, length));
  return testsupport::storeFromSequences(seqs, a);
}

std::vector<int> programSizes(const modelStruct &m) {
  std::vector<int> sizes(m.numOfRegProgs, 0);
  for (int p : m.I) sizes[p]++;
  return sizes;
}

}  // namespace

TEST(ResetEmptyMotifWidth, NarrowsOnlyWideEmptyMotifs) {
  auto a = testsupport::defaultSettings();
  a.rev = 0, a.m = 3, a.r = 1, a.minw = 4, a.maxw = 24, a.initw = 12;
  FASTA X = randomStore(3, 40, a, 1);
  modelStruct m = testsupport::modelWithSites(X, a, {});
  // With initw 12 the three widths cover the three cases: motif 0 is empty and too wide (20
  // becomes 12), motif 1 is empty but narrower (8 stays), and motif 2 is too wide but gets a site
  // below. That site covers bases 5 to 24 of 40, so it fits at width 20.
  m.motifs[0].w = 20;
  m.motifs[1].w = 8;
  m.motifs[2].w = 20;
  m.z[1][2] = 5;
  testsupport::recountDerived(X, m, a);
  // Taken after the recount and before the resets, so the later exact comparison shows that the
  // motif with a site kept its value.
  const double partZ2 = m.partZ[2];
  for (int k = 0; k < 3; k++) resetEmptyMotifWidth(X, m, k, a);
  EXPECT_EQ(m.motifs[0].w, 12);
  EXPECT_EQ(m.motifs[1].w, 8);
  EXPECT_EQ(m.motifs[2].w, 20) << "a motif with a site is left alone";
  EXPECT_EQ(m.partZ[0], 0);
  EXPECT_EQ(m.partZ[2], partZ2);
  EXPECT_EQ(checkConsistency(X, m, a), 1);
}

TEST(CleanUp, EmptiesMotifsBelowMinsites) {
  struct Row {
    double pseudo;
    int minsites, sites;
    bool emptied;
  };
  const std::vector<Row> rows = {
      {0.1, 20, 19, true},
      {0.1, 20, 20, false},
      {0.1, 20, 1, true},
      // 0.04 + 64 counted up one site at a time lands an ulp below 0.04 + 64,
      // yet the motif has its 64 sites.
      {0.01, 64, 64, false},
      {0.01, 64, 63, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "pseudo " << row.pseudo << " minsites " << row.minsites
                                    << " sites " << row.sites);
    auto a = testsupport::defaultSettings();
    a.rev = 1, a.m = 3, a.r = 2, a.minw = 4, a.maxw = 16, a.initw = 10, a.minsites = row.minsites;
    a.pseudo = row.pseudo;
    // Three more sequences than sites, so that some sequences carry no site of motif 1 even in the
    // rows where the motif is kept.
    FASTA X = randomStore(row.sites + 3, 30, a, 2);
    std::vector<Site> sites;
    std::vector<int> programs;
    for (int i = 0; i < row.sites; i++) sites.push_back({i, 1, 3});
    for (int i = 0; i < row.sites + 3; i++) programs.push_back(i % 2);
    modelStruct m = testsupport::modelWithSites(X, a, sites, programs);
    m.motifs[0].w = 14;  // empty, wider than initw
    m.motifs[1].w = 7;
    testsupport::recountDerived(X, m, a);
    ASSERT_EQ(checkConsistency(X, m, a), 1);
    if (row.pseudo == 0.01 && row.sites == 64) {
      // Makes sure the rounding case really occurs: if the total were not below 0.04 + 64 here,
      // the row would no longer tell a count of sites from a plain comparison of total with 4 *
      // pseudo + minsites, which would wrongly empty the motif.
      ASSERT_LT(m.motifs[1].total, 4 * a.pseudo + row.minsites) << "the fixture's point";
    }
    const modelStruct before = makeACopyOfModel(m);

    // The width passed is 5 while initw is 10, so the width check below shows that an emptied
    // motif takes the argument and not the setting.
    cleanUp(X, m, 5, a);
    EXPECT_EQ(m.motifs[0].w, 14) << "an empty motif keeps its width";
    if (row.emptied) {
      EXPECT_EQ(testsupport::sitesOf(m, 1), 0);
      EXPECT_EQ(m.motifs[1].w, 5);
      EXPECT_DOUBLE_EQ(m.motifs[1].total, 4 * a.pseudo);
      for (int j = 0; j < 5; j++)
        for (int b = 0; b < 4; b++) EXPECT_EQ(m.motifs[1].counts[b][j], a.pseudo);
      EXPECT_EQ(m.partZ[1], 0);
      // Motif 1 held the only sites of the model, so the sum of log scores over sites must return
      // to zero; the tolerance leaves room for a rounding remainder.
      EXPECT_NEAR(m.totDenom, 0, 1e-9);
    } else {
      EXPECT_TRUE(sameModel(m, before));
    }
    EXPECT_EQ(checkConsistency(X, m, a), 1);
  }
}

TEST(RemoveSmallProgs, MergeScatterOrNothing) {
  struct Row {
    const char *what;
    std::vector<int> sizes;
    int s;
    std::vector<int> after;  // sizes afterwards; empty when scattered at random
    int result;
    int draws;
  };
  // The small programs' sequences are pooled. In the third row 8 + 15 = 23 reaches 20, so they
  // move together into program 4, the last empty one, and not into program 1. In the scatter row 5
  // + 6 = 11 falls short, so each of the 11 sequences is drawn a new program. In the last row all
  // 15 sequences take a draw although program 0 is the only outcome.
  const std::vector<Row> rows = {
      {"no minimum", {8, 15, 30}, 0, {8, 15, 30}, 0, 0},
      {"exactly s is not small", {20, 25, 30}, 20, {20, 25, 30}, 0, 0},
      {"merge into the last program without sequences", {8, 0, 15, 30, 0}, 20, {0, 0, 0, 30, 23}, 1, 0},
      {"merge into the later small program", {8, 15, 30}, 20, {0, 23, 30}, 1, 0},
      {"scatter over the large programs", {5, 6, 30, 30}, 20, {}, 1, 11},
      {"every program small: all to program 0", {5, 6, 4}, 20, {15, 0, 0}, 1, 15},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    auto a = testsupport::defaultSettings();
    a.rev = 0, a.m = 3, a.minw = 4, a.maxw = 8, a.initw = 6, a.minseqs = 20;
    a.r = static_cast<int>(row.sizes.size());
    int n = 0;
    std::vector<int> programs;
    for (size_t p = 0; p < row.sizes.size(); p++)
      for (int t = 0; t < row.sizes[p]; t++) programs.push_back(static_cast<int>(p)), n++;
    FASTA X = randomStore(n, 20, a, 3);
    std::vector<Site> sites;
    // Every third sequence gets a site, alternating between motifs 0 and 1, so that the moved
    // sequences include some with sites and some without.
    for (int i = 0; i < n; i += 3) sites.push_back({i, i % 2, 2});
    modelStruct m = testsupport::modelWithSites(X, a, sites, programs);
    const modelStruct before = makeACopyOfModel(m);

    // Both generators start from the same word: seeds is used up by the call under test, and
    // replay repeats its draws afterwards to predict each choice.
    seedWord seeds = 99, replay = 99;
    const auto calls = seeds.draws;
    EXPECT_EQ(removeSmallProgsCompletely(X, m, row.s, a, seeds), row.result);
    EXPECT_EQ(seeds.draws - calls, static_cast<std::uint64_t>(row.draws));
    // Moving sequences between programs must leave every site where it was.
    EXPECT_TRUE(m.z == before.z);
    if (!row.after.empty()) {
      EXPECT_EQ(programSizes(m), row.after);
    } else {
      // Each scattered sequence, in order, takes one draw and lands on one of
      // the large programs 2 and 3 with equal chance.
      for (int i = 0; i < n; i++) {
        // Sequences of the large programs stay and take no draw. They must be skipped before
        // replay is advanced, or the predictions for later sequences would be out of step.
        if (before.I[i] >= 2) {
          EXPECT_EQ(m.I[i], before.I[i]);
          continue;
        }
        EXPECT_EQ(m.I[i], uniformDraw(replay) <= 0.5 ? 2 : 3) << "sequence " << i;
      }
    }
    EXPECT_EQ(checkConsistency(X, m, a), 1);
  }
}

TEST(RemoveSmallProgs, FractionalPseudocountStillFindsTheEmptyProgram) {
  // With pseudoGamma 0.1 a program that lost its only sequence holds
  // 0.1 + 1 - 1, an ulp away from 0.1: it is still without sequences and
  // receives the merge.
  auto a = testsupport::defaultSettings();
  a.rev = 0, a.m = 2, a.r = 4, a.minw = 4, a.maxw = 8, a.initw = 6, a.minseqs = 20;
  a.pseudoGamma = 0.1;
  // Sizes are 12, 0, 10 and 30. Programs 0 and 2 are small and together hold 22 sequences, enough
  // to merge; the order of the sequences in the store does not matter for the sizes.
  std::vector<int> programs;
  for (int i = 0; i < 30; i++) programs.push_back(3);
  for (int i = 0; i < 12; i++) programs.push_back(0);
  for (int i = 0; i < 10; i++) programs.push_back(2);
  FASTA X = randomStore(static_cast<int>(programs.size()), 20, a, 4);
  modelStruct m = testsupport::modelWithSites(X, a, {}, programs);
  // Adding and taking away 1 leaves the rounding error of a program that once had a sequence,
  // without changing I. An exact comparison with pseudoGamma would miss that program 1 is empty,
  // and the expected sizes 0, 22, 0, 30 would not come out.
  m.gammaCounts[1] += 1;
  m.gammaCounts[1] -= 1;
  ASSERT_NE(m.gammaCounts[1], a.pseudoGamma);
  seedWord seeds = 1;
  EXPECT_EQ(removeSmallProgsCompletely(X, m, 20, a, seeds), 1);
  EXPECT_EQ(programSizes(m), (std::vector<int>{0, 22, 0, 30}));
  EXPECT_EQ(checkConsistency(X, m, a), 1);
}

TEST(NumberOfCols, CountsColumnsAboveTheCutoff) {
  struct Row {
    std::vector<double> column;
    double bits;
    int counted;  // at cutoff 1.0
  };
  // The bits are 2 minus the column's entropy. For 10.1 and three times 0.1 the shares are 0.971
  // and 0.0096, the entropy is 0.234 and 1.766 bits remain. Two equal bases give exactly 1.0,
  // which is not counted at cutoff 1.0, so the comparison is strict; this row also has zero
  // counts, which must add nothing to the entropy.
  const std::vector<Row> rows = {
      {{10.1, 0.1, 0.1, 0.1}, 1.7657, 1},
      {{1, 1, 0, 0}, 1.0, 0},
      {{0.1, 0.1, 0.1, 0.1}, 0.0, 0},
  };
  auto a = testsupport::defaultSettings();
  a.m = 1, a.r = 1, a.rev = 0;
  FASTA X = randomStore(1, 10, a, 5);
  for (const Row &row : rows) {
    modelStruct m = testsupport::modelWithSites(X, a, {});
    m.motifs[0].w = 1;
    double total = 0;
    // The column is written directly, without sites behind it, so the total has to be set to its
    // sum by hand to keep the shares adding up to 1.
    for (int b = 0; b < 4; b++) total += m.motifs[0].counts[b][0] = row.column[b];
    m.motifs[0].total = total;
    EXPECT_EQ(numberOfCols(m, 0, 1.0), row.counted) << row.column[0];
    // Cutoffs just below and just above the worked value pin the column's information to within
    // 0.001 bits.
    EXPECT_EQ(numberOfCols(m, 0, row.bits - 1e-3), 1) << row.column[0];
    EXPECT_EQ(numberOfCols(m, 0, row.bits + 1e-3), 0) << row.column[0];
  }
}

TEST(RemoveMotifsWithLowEntropy, RemovesWeakMotifsAndReports) {
  // Motif 0 has three columns fixed and two evenly mixed, motif 1 four fixed
  // and one mixed, motif 2 is empty and wider than initw.
  auto a = testsupport::defaultSettings();
  a.rev = 0, a.m = 3, a.r = 2, a.minw = 4, a.maxw = 12, a.initw = 6;
  const std::string mix = "ACGT";
  std::vector<std::string> seqs;
  std::vector<Site> sites;
  std::vector<int> programs;
  for (int i = 0; i < 20; i++) {
    // Each sequence has 16 bases. Motif 0 at start 2 reads G, A, mixed, C, mixed, and motif 1 at
    // start 9 reads C, A, G, T, mixed. Over 20 sequences i % 4 gives each base 5 times, while (i /
    // 4) % 4 gives A 8 times and the others 4 times, about 0.08 bits and still far below the
    // cutoff of 1.
    seqs.push_back("TT" + std::string("GA") + mix[i % 4] + "C" + mix[(i / 4) % 4] + "TT" +
                   "CAGT" + mix[i % 4] + "TT");
    sites.push_back({i, 0, 2});
    sites.push_back({i, 1, 9});
    programs.push_back(i % 2);
  }
  FASTA X = testsupport::storeFromSequences(seqs, a);
  modelStruct m = testsupport::modelWithSites(X, a, sites, programs);
  m.motifs[0].w = 5;
  m.motifs[1].w = 5;
  m.motifs[2].w = 9;
  testsupport::recountDerived(X, m, a);
  ASSERT_EQ(numberOfCols(m, 0, 1.0), 3);
  ASSERT_EQ(numberOfCols(m, 1, 1.0), 4);
  const modelStruct before = makeACopyOfModel(m);

  // Three columns lead to removal and four do not. The consensus is taken from the untouched model
  // m, since the report shows the motif as it was before its sites were removed.
  const std::string expected = "Motif 0 has 3 columns\nRemoving motif 0\n" +
                               consensus(m.motifs[0]) +
                               "\nMotif 1 has 4 columns\nmotif 2 is empty\n";

  // The report is optional: with a null stream the model must end up the same. Each pass starts
  // from a new copy, as the first one has already lost motif 0.
  for (bool withFile : {true, false}) {
    modelStruct work = makeACopyOfModel(before);
    std::FILE *fp2 = withFile ? std::tmpfile() : nullptr;
    removeMotifsWithLowEntropy(X, work, a, fp2);
    if (fp2) {
      EXPECT_EQ(readAll(fp2), expected);
      std::fclose(fp2);
    }
    EXPECT_EQ(testsupport::sitesOf(work, 0), 0);
    EXPECT_EQ(work.motifs[0].w, a.initw);
    EXPECT_EQ(work.partZ[0], 0);
    EXPECT_EQ(testsupport::sitesOf(work, 1), 20);
    EXPECT_EQ(work.motifs[1].w, 5);
    EXPECT_EQ(work.motifs[2].w, 9) << "an empty motif keeps its width";
    EXPECT_EQ(checkConsistency(X, work, a), 1);
  }
}

TEST(SelectionSort, DecreasingSizeTiesByIndex) {
  // Each row holds a size, the index it belongs to and a third value that the sort replaces.
  int rows[4][3] = {{3, 0, 0}, {7, 1, 1}, {7, 2, 2}, {1, 3, 3}};
  selectionSort(rows, 4);
  const int byRank[4][2] = {{7, 1}, {7, 2}, {3, 0}, {1, 3}};
  // The third column is read by old index, not by rank: row r tells where index r went. Index 0
  // with size 3 ends at rank 2, so rows[0][2] is 2, while the first two columns of row 0 describe
  // index 1.
  const int rankOf[4] = {2, 0, 1, 3};
  for (int r = 0; r < 4; r++) {
    EXPECT_EQ(rows[r][0], byRank[r][0]);
    EXPECT_EQ(rows[r][1], byRank[r][1]);
    EXPECT_EQ(rows[r][2], rankOf[r]);
  }
}

TEST(CleanUpModel, ReordersProgramsAndMotifsBySize) {
  // Programs of 5, 0, 9 and 5 sequences; motifs of 3, 0, 1 and 3 sites (the
  // single site's count is 0.4 + 1 - 0.4, just below 1).
  auto a = testsupport::defaultSettings();
  a.rev = 1, a.m = 4, a.r = 4, a.minw = 3, a.maxw = 10, a.initw = 4;
  const std::vector<int> sizes = {5, 0, 9, 5};
  std::vector<int> programs;
  for (int p = 0; p < 4; p++)
    for (int t = 0; t < sizes[p]; t++) programs.push_back(p);
  FASTA X = randomStore(19, 30, a, 6);
  // The seven sites lie in seven different sequences, so none can overlap another on either
  // strand. Motif 2 has the single site: cutting its count down to an integer would give 0, tie it
  // with the empty motif 1 and put it last.
  std::vector<Site> sites = {{0, 0, 0},  {6, 0, 0},  {12, 0, 0}, {3, 2, 8},
                             {1, 3, 16}, {7, 3, 16}, {14, 3, 16}};
  modelStruct m = testsupport::modelWithSites(X, a, sites, programs);
  m.motifs[1].w = 7;
  m.motifs[3].w = 5;
  testsupport::recountDerived(X, m, a);
  ASSERT_EQ(checkConsistency(X, m, a), 1);
  const modelStruct before = makeACopyOfModel(m);

  modelStruct out = cleanUpModel(m, a);
  EXPECT_TRUE(sameModel(m, before)) << "the input is not changed";
  EXPECT_EQ(checkConsistency(X, out, a), 1);
  EXPECT_EQ(programSizes(out), (std::vector<int>{9, 5, 5, 0}));
  // Maps old to new: program 2 with 9 sequences becomes 0, programs 0 and 3 with 5 each keep their
  // order as 1 and 2, and the empty program 1 becomes 3.
  const int newProgram[4] = {1, 3, 0, 2};  // old programs 2, 0, 3, 1 by rank
  for (int i = 0; i < m.numOfSequences; i++) EXPECT_EQ(out.I[i], newProgram[m.I[i]]);
  // Maps the other way, from new to old: motifs 0 and 3 with 3 sites each come first, then motif 2
  // with one site, then the empty motif 1.
  const int oldMotif[4] = {0, 3, 2, 1};
  for (int q = 0; q < 4; q++) {
    EXPECT_EQ(out.motifs[q].w, m.motifs[oldMotif[q]].w);
    for (int i = 0; i < m.numOfSequences; i++) EXPECT_EQ(out.z[i][q], m.z[i][oldMotif[q]]);
  }
  // Renumbering programs and motifs must not change the posterior. The tolerance is relative
  // because the same terms are added in another order and round differently.
  const double before_ = fullPosterior(X, m, a), after = fullPosterior(X, out, a);
  EXPECT_NEAR(after, before_, 1e-9 * std::fabs(before_));
}

TEST(CleanUpModel, RandomModelsKeepTheirPosterior) {
  for (unsigned seed = 1; seed <= 60; seed++) {
    std::mt19937 rng(seed);
    auto a = testsupport::defaultSettings();
    // Covers both strand settings, 2 to 6 motifs and 1 to 4 programs. With a single program there
    // is nowhere to move sequences, hence the test on a.r in the loop below.
    a.rev = seed % 2, a.m = 2 + rng() % 5, a.r = 1 + rng() % 4, a.minw = 3, a.maxw = 9;
    a.initw = 5;
    FASTA X = randomStore(5 + rng() % 20, 25 + rng() % 30, a, seed);
    modelStruct m = testsupport::randomSiteModel(X, a, rng, 0.2 + 0.1 * (rng() % 8));
    // Empty a few programs so that ranks move.
    for (int i = 0; i < m.numOfSequences; i++)
      if (m.I[i] == 0 && a.r > 1) m.I[i] = a.r - 1;
    testsupport::recountDerived(X, m, a);
    const modelStruct before = makeACopyOfModel(m);
    modelStruct out = cleanUpModel(m, a);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    ASSERT_TRUE(sameModel(m, before));
    ASSERT_EQ(checkConsistency(X, out, a), 1);
    const std::vector<int> progs = programSizes(out);
    // Only the order of sizes is checked here; equal neighbours are allowed, since random models
    // often have ties.
    for (int r = 1; r < a.r; r++) EXPECT_GE(progs[r - 1], progs[r]);
    for (int q = 1; q < a.m; q++)
      EXPECT_GE(testsupport::sitesOf(out, q - 1), testsupport::sitesOf(out, q));
    const double p0 = fullPosterior(X, m, a), p1 = fullPosterior(X, out, a);
    ASSERT_NEAR(p1, p0, 1e-9 * std::fabs(p0));
  }
}
