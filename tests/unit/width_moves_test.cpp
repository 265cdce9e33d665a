#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/random.h"
#include "model/cleanup.h"
#include "model/consistency.h"
#include "model/init.h"
#include "model/model.h"
#include "sampler/posterior.h"
#include "sampler/width_moves.h"
#include "models.h"
#include "test_store.h"

using testsupport::Site;

namespace {

// ---- An independent statement of the three log weights of one end. ----

double xlogx(double x) { return x > 0 ? x * std::log(x) : 0; }

// The grown window [start, start + width) lies on bases and meets no other
// motif's window, nor with both strands its mirror.
bool grownWindowFree(const FASTA &X, const modelStruct &m, int i, int mot, int start, int width) {
  if (start < 0 || start + width > X.length[i]) return false;
  for (int p = start; p < start + width; p++)
    if (X.seq[i][p] > 3) return false;
  const int end = start + width - 1;
  for (int k = 0; k < m.numOfMotifs; k++) {
    if (k == mot || m.z[i][k] < 0) continue;
    const int s = m.z[i][k], w = m.motifs[k].w;
    if (s <= end && s + w - 1 >= start) return false;
    if (X.revFlag == 1) {
      const int ms = X.length[i] - s - w, me = X.length[i] - s - 1;
      if (ms <= end && me >= start) return false;
    }
  }
  return true;
}

struct EndWeights {
  double extend, keep, shrink;
};

EndWeights referenceWeights(const FASTA &X, const modelStruct &m, int mot,
                            const structForAllConstants &allCons, bool right, bool newPseudo) {
  const countStruct &motif = m.motifs[mot];
  const int w = motif.w;
  const int edge = right ? w - 1 : 0;
  double keep = -xlogx(motif.total);
  for (int b = 0; b < 4; b++) keep += xlogx(motif.counts[b][edge]);
  double losses = 0, backEdge = 0, backNew = 0;
  double newCounts[4] = {0, 0, 0, 0};
  for (int i = 0; i < m.numOfSequences; i++) {
    const int z = m.z[i][mot];
    if (z < 0) continue;
    const int grownStart = right ? z : z - 1;
    const int newPos = right ? z + w : z - 1;
    const int edgePos = right ? z + w - 1 : z;
    backEdge += std::log(X.back[i][edgePos]);
    if (grownWindowFree(X, m, i, mot, grownStart, w + 1)) {
      newCounts[X.seq[i][newPos]] += 1;
      backNew += std::log(X.back[i][newPos]);
    } else {
      const double A = m.VAcounts[m.I[i]][mot], P = m.VPcounts[m.I[i]][mot];
      const double L = X.nonRepLength[i];
      losses += std::log(A / (A + P)) - std::log((P / L) / (A + P));
    }
  }
  keep -= backEdge;
  double column = 0, columnTotal = 0;
  for (double c : newCounts) {
    const double t = c + (newPseudo ? allCons.pseudo : 0);
    column += xlogx(t);
    columnTotal += t;
  }
  column -= xlogx(columnTotal);
  return {keep + losses + column - backNew, keep, 0};
}

// Options in index order (left: extend, keep, shrink; right: shrink, keep,
// extend) as width changes, with the barred ones left out.
std::vector<std::pair<int, double>> allowedOptions(const modelStruct &m, int mot, bool right,
                                                   const EndWeights &wt) {
  const int w = m.motifs[mot].w;
  std::vector<std::pair<int, double>> options;
  auto add = [&](int change, double weight) {
    if (change > 0 && w >= m.maxW) return;
    if (change < 0 && w <= m.minW) return;
    options.push_back({change, weight});
  };
  if (!right) {
    add(+1, wt.extend), add(0, wt.keep), add(-1, wt.shrink);
  } else {
    add(-1, wt.shrink), add(0, wt.keep), add(+1, wt.extend);
  }
  return options;
}

// ---- Random configurations. ----

struct Config {
  structForAllConstants allCons;
  FASTA X;
  modelStruct model;
};

Config randomConfig(unsigned seed) {
  std::mt19937 rng(seed);
  Config c{testsupport::defaultSettings(), {}, {}};
  structForAllConstants &a = c.allCons;
  a.rev = rng() % 2;
  a.minw = 1 + rng() % 4;
  a.maxw = a.minw + (rng() % 4 == 0 ? 0 : rng() % 8);
  a.initw = a.minw + rng() % (a.maxw - a.minw + 1);
  a.m = 1 + rng() % 4;
  a.r = 1 + rng() % (a.m == 1 ? 2 : 3);  // at most 2^m programs
  a.pseudo = rng() % 2 ? 0.1 : 0.5;
  a.minsites = rng() % 4;
  const int n = 4 + rng() % 9;
  const double nProbability = rng() % 2 ? 0.0 : 0.08;
  std::vector<std::string> seqs;
  for (int i = 0; i < n; i++)
    seqs.push_back(testsupport::randomDNA(rng, 6 + rng() % 35, nProbability));
  c.X = testsupport::storeFromSequences(seqs, a);
  // Half start as runs do (every motif at initw), half with mixed widths.
  if (seed % 2 == 0) {
    seedWord seeds = seed;
    a.zprob = 0.3 + 0.7 * (rng() % 8) / 7.0;
    c.model = initializeRandomModel(c.X, a, seeds);
  } else {
    const double fill = 0.3 + 0.7 * (rng() % 8) / 7.0;
    c.model = testsupport::randomSiteModel(c.X, a, rng, fill);
  }
  return c;
}

// Seeds to try: all of them, or the one given in CISPROG_TEST_SEED.
std::vector<unsigned> seedsToRun(unsigned count) {
  std::vector<unsigned> seeds;
  if (const char *one = std::getenv("CISPROG_TEST_SEED")) {
    seeds.push_back(static_cast<unsigned>(std::strtoul(one, nullptr, 10)));
    return seeds;
  }
  for (unsigned s = 1; s <= count; s++) seeds.push_back(s);
  return seeds;
}

int callMove(int which, const FASTA &X, modelStruct &m, int mot, const structForAllConstants &a,
             seedWord &seeds) {
  switch (which) {
    case 0: return sampleLeftEnd(X, m, mot, a, seeds);
    case 1: return sampleRightEnd(X, m, mot, a, seeds);
    case 2: return trimLeftEnd(X, m, mot, a);
    default: return trimRightEnd(X, m, mot, a);
  }
}

const char *kMoveNames[] = {"sampleLeftEnd", "sampleRightEnd", "trimLeftEnd", "trimRightEnd"};

}  // namespace

TEST(NormalizeWeights, CentresOnLargestLogWeight) {
  struct Row {
    std::vector<double> in, out;
  };
  const double e = std::exp(1.0);
  const std::vector<Row> rows = {
      {{0, 10, -10}, {std::exp(-10.0), 1, std::exp(-20.0)}},
      {{3, 3, 3}, {1, 1, 1}},
      {{-2}, {1}},
      {{1, 0}, {1, 1 / e}},
      // Far beyond what exp takes from a midpoint centre: still finite.
      {{0, 5000, -4000}, {0, 1, 0}},
  };
  for (const Row &row : rows) {
    std::vector<double> w = row.in;
    double expectedSum = 0;
    for (double v : row.out) expectedSum += v;
    double sum = normalizeWeights(w.data(), static_cast<int>(w.size()));
    EXPECT_DOUBLE_EQ(sum, expectedSum);
    for (size_t i = 0; i < w.size(); i++) EXPECT_DOUBLE_EQ(w[i], row.out[i]) << i;
  }
}

TEST(WidthMoves, EmptyMotifAndTooFewSites) {
  auto a = testsupport::defaultSettings();
  a.rev = 0, a.m = 2, a.r = 1, a.minw = 2, a.maxw = 8, a.initw = 4, a.minsites = 5;
  FASTA X = testsupport::storeFromSequences(
      {"ACGTACGTACGTAC", "TTGACCATGACTAG", "GGGATCCATTACGA", "CCATGGTACCAATG"}, a);
  // Motif 0 is empty; motif 1 has two sites, fewer than minsites.
  modelStruct m = testsupport::modelWithSites(X, a, {{0, 1, 4}, {2, 1, 3}});
  const modelStruct before = makeACopyOfModel(m);
  seedWord seeds = 7;
  const auto calls = seeds.draws;
  for (int move = 0; move < 4; move++) EXPECT_EQ(callMove(move, X, m, 0, a, seeds), 0);
  EXPECT_EQ(sampleLeftEnd(X, m, 1, a, seeds), 0);
  EXPECT_EQ(sampleRightEnd(X, m, 1, a, seeds), 0);
  EXPECT_EQ(seeds.draws, calls) << "no draw for an empty or small motif";
  EXPECT_EQ(seeds, 7u);
  EXPECT_EQ(m.motifs[0].w, before.motifs[0].w);
  EXPECT_EQ(m.motifs[1].w, before.motifs[1].w);
  EXPECT_TRUE(m.z == before.z);

  // The greedy moves weigh the small motif as usual: they choose exactly
  // what the weights say.
  for (bool right : {false, true}) {
    modelStruct g = makeACopyOfModel(before);
    auto options = allowedOptions(g, 1, right, referenceWeights(X, g, 1, a, right, !right));
    auto best = options[0];
    for (auto &o : options)
      if (o.second > best.second) best = o;
    const int w = g.motifs[1].w;
    const int result = right ? trimRightEnd(X, g, 1, a) : trimLeftEnd(X, g, 1, a);
    EXPECT_EQ(g.motifs[1].w - w, best.first) << (right ? "right" : "left");
    EXPECT_EQ(result, best.first != 0 ? 1 : 0);
  }
}

TEST(WidthMoves, GreedyTiesAndBars) {
  // One strand of a single base, no pseudocount: every column and every
  // background term is 0, so all three options weigh exactly 0 and only the
  // tie rule and the width bars decide.
  auto a = testsupport::defaultSettings();
  a.rev = 0, a.m = 1, a.r = 1, a.pseudo = 0;
  struct Row {
    bool right;
    int minw, w, maxw;
    int change;  // expected width change
  };
  const std::vector<Row> rows = {
      {false, 2, 4, 8, +1},  // extend before keep and shrink
      {false, 4, 4, 8, +1},  // shrink barred
      {false, 2, 8, 8, 0},   // extend barred: keep before shrink
      {false, 4, 4, 4, 0},
      {true, 2, 4, 8, -1},   // shrink before keep and extend
      {true, 2, 8, 8, -1},   // extend barred
      {true, 4, 4, 8, 0},    // shrink barred: keep before extend
      {true, 4, 4, 4, 0},
  };
  for (const Row &row : rows) {
    a.minw = row.minw, a.maxw = row.maxw, a.initw = row.w;
    FASTA X = testsupport::storeFromSequences(std::vector<std::string>(3, "AAAAAAAAAAAAAAAA"), a);
    modelStruct m = testsupport::modelWithSites(X, a, {{0, 0, 3}, {1, 0, 5}, {2, 0, 4}});
    const int result = row.right ? trimRightEnd(X, m, 0, a) : trimLeftEnd(X, m, 0, a);
    SCOPED_TRACE(testing::Message() << (row.right ? "right" : "left") << " minw " << row.minw
                                    << " w " << row.w << " maxw " << row.maxw);
    EXPECT_EQ(m.motifs[0].w, row.w + row.change);
    EXPECT_EQ(result, row.change != 0 ? 1 : 0);
    const int shift = !row.right ? -row.change : 0;  // left-end moves shift the starts
    EXPECT_EQ(m.z[0][0], 3 + shift);
    EXPECT_EQ(m.z[1][0], 5 + shift);
    EXPECT_EQ(checkConsistency(X, m, a), 1);
  }
}

TEST(WidthMoves, ExtensionDropsSitesThatCannotGrow) {
  // Homopolymer sequences on both strands, no column pseudocount and a large
  // absence pseudocount make extension the best option, so the greedy move
  // extends and only the placement decides which sites survive. Stored
  // length is 21: forward 0..9, separator 10, reverse 11..20.
  auto a = testsupport::defaultSettings();
  a.rev = 1, a.m = 2, a.r = 1, a.pseudo = 0, a.pseudoA = 5, a.minw = 3, a.maxw = 10, a.initw = 3;
  struct Case {
    std::string seq;
    int s0, s1;  // motif 0's start; the start of a width-3 site of motif 1, or -1
    bool kept;
    const char *what;
  };
  const std::vector<Case> left = {
      {"AAAAAAAAAA", 0, -1, false, "starts at 0"},
      {"AAAAAAAAAA", 11, -1, false, "starts just after the separator"},
      {"AAANAAAAAA", 4, -1, false, "starts just after an N"},
      {"AAAAAAAAAA", 5, 2, false, "another site ends just before it"},
      {"AAAAAAAAAA", 5, 16, false, "another site's mirror ends just before it"},
      {"AAAAAAAAAA", 5, -1, true, "free"},
      {"AAAAAAAAAA", 5, 1, true, "another site ends one position earlier"},
  };
  const std::vector<Case> right = {
      {"AAAAAAAAAA", 18, -1, false, "ends at the last stored position"},
      {"AAAAAAAAAA", 7, -1, false, "ends just before the separator"},
      {"AAAAAANAAA", 3, -1, false, "ends just before an N"},
      {"AAAAAAAAAA", 3, 6, false, "another site starts just after it"},
      {"AAAAAAAAAA", 3, 12, false, "another site's mirror starts just after it"},
      {"AAAAAAAAAA", 3, -1, true, "free"},
      {"AAAAAAAAAA", 3, 7, true, "another site starts one position later"},
  };
  for (bool atRight : {false, true}) {
    const std::vector<Case> &cases = atRight ? right : left;
    std::vector<std::string> seqs;
    std::vector<Site> sites;
    for (size_t i = 0; i < cases.size(); i++) {
      seqs.push_back(cases[i].seq);
      sites.push_back({static_cast<int>(i), 0, cases[i].s0});
      if (cases[i].s1 >= 0) sites.push_back({static_cast<int>(i), 1, cases[i].s1});
    }
    FASTA X = testsupport::storeFromSequences(seqs, a);
    modelStruct m = testsupport::modelWithSites(X, a, sites);
    ASSERT_EQ(testsupport::sitesApartViolation(X, m), "");
    const modelStruct before = makeACopyOfModel(m);
    ASSERT_EQ(atRight ? trimRightEnd(X, m, 0, a) : trimLeftEnd(X, m, 0, a), 1);
    EXPECT_EQ(m.motifs[0].w, 4);
    int kept = 0;
    for (size_t i = 0; i < cases.size(); i++) {
      SCOPED_TRACE(testing::Message() << (atRight ? "right: " : "left: ") << cases[i].what);
      const int expectedStart = cases[i].kept ? cases[i].s0 - (atRight ? 0 : 1) : -1;
      EXPECT_EQ(m.z[i][0], expectedStart);
      EXPECT_EQ(m.z[i][1], cases[i].s1) << "other motifs stay";
      EXPECT_EQ(m.totMotifs[i], before.totMotifs[i] - (cases[i].kept ? 0 : 1));
      kept += cases[i].kept;
    }
    const int lost = static_cast<int>(cases.size()) - kept;
    EXPECT_DOUBLE_EQ(m.VAcounts[0][0], before.VAcounts[0][0] + lost);
    EXPECT_DOUBLE_EQ(m.VPcounts[0][0], before.VPcounts[0][0] - lost);
    EXPECT_DOUBLE_EQ(m.motifs[0].total, 4 * a.pseudo + kept);
    EXPECT_EQ(checkConsistency(X, m, a), 1);
  }
}

TEST(WidthMoves, GreedyChoiceFollowsTheWeights) {
  // On random models the greedy moves take the largest weight as computed
  // independently here: trimRightEnd without the new column's pseudocount,
  // trimLeftEnd with it. Near-ties are left to the tie test.
  int checked = 0;
  for (unsigned seed : seedsToRun(150)) {
    Config c = randomConfig(seed);
    for (int mot = 0; mot < c.model.numOfMotifs; mot++) {
      for (bool right : {false, true}) {
        modelStruct m = makeACopyOfModel(c.model);
        if (isEmptyMotif(m.motifs[mot], c.allCons)) continue;
        auto options = allowedOptions(m, mot, right, referenceWeights(c.X, m, mot, c.allCons,
                                                                      right, !right));
        auto best = options[0];
        double second = -std::numeric_limits<double>::infinity();
        for (size_t o = 1; o < options.size(); o++) {
          if (options[o].second > best.second) {
            second = best.second;
            best = options[o];
          } else {
            second = std::max(second, options[o].second);
          }
        }
        if (best.second - second < 1e-6) continue;
        const int w = m.motifs[mot].w;
        const int result = right ? trimRightEnd(c.X, m, mot, c.allCons)
                                 : trimLeftEnd(c.X, m, mot, c.allCons);
        ASSERT_EQ(m.motifs[mot].w - w, best.first)
            << "seed " << seed << " motif " << mot << (right ? " right" : " left");
        ASSERT_EQ(result, best.first != 0 ? 1 : 0) << "seed " << seed;
        checked++;
      }
    }
  }
  if (!std::getenv("CISPROG_TEST_SEED")) {
    EXPECT_GT(checked, 300);
  }
}

TEST(WidthMoves, SampledEndFollowsItsDistribution) {
  // Find, deterministically, a small model whose right end has three
  // options of fair probability, then compare the frequencies of many draws
  // with the softmax of the independently computed weights.
  for (unsigned seed = 1; seed < 5000; seed++) {
    Config c = randomConfig(seed);
    for (int mot = 0; mot < c.model.numOfMotifs; mot++) {
      const modelStruct &m = c.model;
      if (isEmptyMotif(m.motifs[mot], c.allCons)) continue;
      if (testsupport::sitesOf(m, mot) < c.allCons.minsites) continue;
      auto options = allowedOptions(m, mot, true, referenceWeights(c.X, m, mot, c.allCons, true,
                                                                   true));
      if (options.size() != 3) continue;
      double top = std::max({options[0].second, options[1].second, options[2].second});
      double sum = 0;
      std::vector<double> prob;
      for (auto &o : options) sum += std::exp(o.second - top);
      for (auto &o : options) prob.push_back(std::exp(o.second - top) / sum);
      if (*std::min_element(prob.begin(), prob.end()) < 0.15) continue;

      const int draws = 20000;
      int hits[3] = {0, 0, 0};  // shrink, keep, extend
      modelStruct work = makeACopyOfModel(m);
      seedWord seeds = 12345;
      const auto calls = seeds.draws;
      for (int d = 0; d < draws; d++) {
        justCopyModel(m, work);
        const int w = work.motifs[mot].w;
        const int result = sampleRightEnd(c.X, work, mot, c.allCons, seeds);
        const int change = work.motifs[mot].w - w;
        ASSERT_EQ(result, change != 0 ? 1 : 0);
        hits[change + 1]++;
      }
      EXPECT_EQ(seeds.draws - calls, static_cast<std::uint64_t>(draws))
          << "one uniform draw per move";
      for (int o = 0; o < 3; o++) {
        // Binomial counts: five standard deviations, a chance of about 6e-7
        // per option of a false alarm for a correct sampler.
        const double sd = std::sqrt(prob[o] * (1 - prob[o]) / draws);
        EXPECT_NEAR(hits[o] / static_cast<double>(draws), prob[o], 5 * sd)
            << "option " << o - 1 << " (seed " << seed << ", motif " << mot << ")";
      }
      return;
    }
  }
  FAIL() << "no model with three likely options found";
}

TEST(WidthMoves, EveryMoveKeepsTheModelConsistent) {
  // Each width move thousands of times on random models: one or both strands,
  // N runs, crowded sequences, equal and distinct width limits; the clean-up
  // of an empty motif's width runs in between as the sampling phase does.
  int changed[4] = {0, 0, 0, 0}, made[4] = {0, 0, 0, 0};
  for (unsigned seed : seedsToRun(400)) {
    Config c = randomConfig(seed);
    modelStruct &m = c.model;
    std::mt19937 rng(seed * 7919u);
    seedWord seeds = seed;
    ASSERT_EQ(checkConsistency(c.X, m, c.allCons), 1) << "seed " << seed;
    const std::vector<int> I = m.I;
    const std::vector<double> gamma = m.gammaCounts;
    for (int step = 0; step < 30; step++) {
      const int move = static_cast<int>(rng() % 4);
      const int mot = static_cast<int>(rng() % m.numOfMotifs);
      const int w = m.motifs[mot].w;
      std::vector<int> starts;
      for (int i = 0; i < m.numOfSequences; i++) starts.push_back(m.z[i][mot]);
      const int result = callMove(move, c.X, m, mot, c.allCons, seeds);
      const std::string where = testing::PrintToString(kMoveNames[move]) + " seed " +
                                std::to_string(seed) + " step " + std::to_string(step);
      const int change = m.motifs[mot].w - w;
      ASSERT_EQ(result, change != 0 ? 1 : 0) << where;
      ASSERT_LE(std::abs(change), 1) << where;
      // Left-end moves shift every start against the change of width; only
      // an extension loses sites.
      const bool leftEnd = move == 0 || move == 2;
      for (int i = 0; i < m.numOfSequences; i++) {
        if (starts[i] == -1 || (change == 1 && m.z[i][mot] == -1)) continue;
        ASSERT_EQ(m.z[i][mot], starts[i] - (leftEnd ? change : 0)) << where << " sequence " << i;
      }
      ASSERT_EQ(checkConsistency(c.X, m, c.allCons), 1) << where;
      ASSERT_EQ(testsupport::sitesApartViolation(c.X, m), "") << where;
      ASSERT_TRUE(m.I == I && m.gammaCounts == gamma) << where;
      ASSERT_TRUE(std::isfinite(fullPosterior(c.X, m, c.allCons))) << where;
      made[move]++;
      changed[move] += result;
      resetEmptyMotifWidth(c.X, m, mot, c.allCons);
      ASSERT_EQ(checkConsistency(c.X, m, c.allCons), 1) << where << " after the width reset";
    }
  }
  if (std::getenv("CISPROG_TEST_SEED")) return;
  for (int move = 0; move < 4; move++) {
    EXPECT_GT(made[move], 2000) << kMoveNames[move];
    EXPECT_GT(changed[move], 100) << kMoveNames[move] << " should change widths sometimes";
  }
}

TEST(WidthMoves, EqualWidthLimitsAlwaysKeep) {
  // With minw = maxw only keeping is allowed. The sampling moves draw once and
  // keep even when the keep weight lies thousands of log units from the
  // others, where a midpoint centre would have lost it.
  auto a = testsupport::defaultSettings();
  a.rev = 0, a.m = 1, a.r = 1, a.minw = a.maxw = a.initw = 6, a.minsites = 0;
  std::mt19937 rng(5);
  std::vector<std::string> seqs;
  std::vector<Site> sites;
  for (int i = 0; i < 4000; i++) {
    seqs.push_back(testsupport::randomDNA(rng, 10) + "ACGTTGCA" + testsupport::randomDNA(rng, 8));
    sites.push_back({i, 0, 11});
  }
  FASTA X = testsupport::storeFromSequences(seqs, a);
  modelStruct m = testsupport::modelWithSites(X, a, sites);
  const double keep = referenceWeights(X, m, 0, a, false, true).keep;
  ASSERT_GT(std::fabs(keep), 1500.0);
  seedWord seeds = 3;
  for (int t = 0; t < 20; t++) {
    const auto calls = seeds.draws;
    EXPECT_EQ(sampleLeftEnd(X, m, 0, a, seeds), 0);
    EXPECT_EQ(sampleRightEnd(X, m, 0, a, seeds), 0);
    EXPECT_EQ(seeds.draws - calls, 2u);
    EXPECT_EQ(trimLeftEnd(X, m, 0, a), 0);
    EXPECT_EQ(trimRightEnd(X, m, 0, a), 0);
  }
  EXPECT_EQ(m.motifs[0].w, 6);
  EXPECT_EQ(testsupport::sitesOf(m, 0), 4000);
}

TEST(WidthMoves, WideSpreadOfWeightsStaysFinite) {
  // Many strongly conserved sites spread the log weights by thousands: every
  // sampled outcome is still drawn from finite weights.
  auto a = testsupport::defaultSettings();
  a.rev = 1, a.m = 1, a.r = 1, a.minw = 4, a.maxw = 12, a.initw = 8, a.minsites = 0;
  std::mt19937 rng(11);
  std::vector<std::string> seqs;
  std::vector<Site> sites;
  for (int i = 0; i < 2500; i++) {
    seqs.push_back(testsupport::randomDNA(rng, 6) + "GATTACAG" + testsupport::randomDNA(rng, 6));
    sites.push_back({i, 0, 6});
  }
  FASTA X = testsupport::storeFromSequences(seqs, a);
  modelStruct m = testsupport::modelWithSites(X, a, sites);
  const EndWeights wt = referenceWeights(X, m, 0, a, true, true);
  ASSERT_GT(std::max({wt.extend, wt.keep, wt.shrink}) - std::min({wt.extend, wt.keep, wt.shrink}),
            1500.0);
  seedWord seeds = 9;
  for (int t = 0; t < 10; t++) {
    sampleLeftEnd(X, m, 0, a, seeds);
    sampleRightEnd(X, m, 0, a, seeds);
    ASSERT_EQ(checkConsistency(X, m, a), 1);
    ASSERT_TRUE(std::isfinite(fullPosterior(X, m, a)));
  }
  // Shrinking a fully conserved column is never worth it here.
  EXPECT_GE(m.motifs[0].w, 8);
}
