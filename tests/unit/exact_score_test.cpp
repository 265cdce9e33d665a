// The exact collapsed score: its tabulated value against the formula taken
// directly from the sites with lgamma, and the moves' draws against exp of
// its changes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "model/consistency.h"
#include "move_support.h"
#include "learning/schedule.h"
#include "sampler/clubbing.h"
#include "sampler/exact_score.h"
#include "sampler/posterior.h"
#include "sampler/program_moves.h"
#include "sampler/site_moves.h"
#include "sampler/width_moves.h"
#include "models.h"

namespace {

using testsupport::RandomModelOptions;

// E from z, I and the sequences alone: every count recounted, every lnG by
// lgamma, the formula term by term.
double directExact(const FASTA &X, const modelStruct &model, const structForAllConstants &a) {
  const double al = a.pseudo, pa = a.pseudoA, pp = a.pseudoP, g = a.pseudoGamma;
  const int N = model.numOfSequences, J = model.numOfRegProgs, K = model.numOfMotifs;
  double E = 0;
  for (int k = 0; k < K; k++) {
    const int w = model.motifs[k].w;
    std::vector<std::vector<double>> c(w, std::vector<double>(4, al));
    int sites = 0;
    for (int i = 0; i < N; i++) {
      const int s = model.z[i][k];
      if (s < 0) continue;
      sites++;
      for (int j = 0; j < w; j++) c[j][X.seq[i][s + j]] += 1;
      double back = 1;
      for (int j = 0; j < w; j++) back *= X.back[i][s + j];
      E -= std::log(back);
      E -= std::log(X.nonRepLength[i] == 0 ? 1.0 : X.nonRepLength[i]);
    }
    if (sites == 0) continue;
    for (int j = 0; j < w; j++) {
      E += std::lgamma(4 * al) - 4 * std::lgamma(al) - std::lgamma(4 * al + sites);
      for (int b = 0; b < 4; b++) E += std::lgamma(c[j][b]);
    }
  }
  std::vector<double> size(J, 0);
  std::vector<std::vector<double>> with(J, std::vector<double>(K, 0));
  for (int i = 0; i < N; i++) {
    size[model.I[i]] += 1;
    for (int k = 0; k < K; k++) with[model.I[i]][k] += model.z[i][k] >= 0;
  }
  for (int j = 0; j < J; j++) {
    for (int k = 0; k < K; k++) {
      const double A = pa + size[j] - with[j][k], P = pp + with[j][k];
      E += std::lgamma(pa + pp) - std::lgamma(pa) - std::lgamma(pp) + std::lgamma(A) +
           std::lgamma(P) - std::lgamma(A + P);
    }
    E += std::lgamma(g + size[j]);
  }
  E += std::lgamma(J * g) - J * std::lgamma(g) - std::lgamma(N + J * g);
  return E;
}

structForAllConstants exactSettings(structForAllConstants a) {
  a.exact = 1;
  return a;
}

// The tabulated score, kept by nothing but the counts the moves maintain,
// agrees with the formula after every kind of move, on both strands and one.
TEST(ExactScore, TabulatedEqualsDirectAfterThousandsOfMoves) {
  for (const RandomModelOptions &c : testsupport::propertyCases()) {
    testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 41);
    const structForAllConstants a = exactSettings(s.allCons);
    structForAllConstants loose = a;
    loose.minsites = 1;  // the width moves also act on motifs with a few sites
    exactTables tables(s.X, loose);
    runWorkspace run(97);
    modelStruct &m = s.model;
    int moves = 0, changed = 0;
    for (int sweep = 0; sweep < 60; sweep++) {
      for (int i = 0; i < m.numOfSequences; i++) {
        for (int k = 0; k < m.numOfMotifs; k++) changed += samplezAO(s.X, m, k, i, 1.0, loose, run);
        changed += sampleI(s.X, m, i, loose, run);
        moves += m.numOfMotifs + 1;
      }
      for (int k = 0; k < m.numOfMotifs; k++) {
        changed += sampleLeftEnd(s.X, m, k, loose, run.seeds);
        changed += sampleRightEnd(s.X, m, k, loose, run.seeds);
        changed += trimLeftEnd(s.X, m, k, loose) + trimRightEnd(s.X, m, k, loose);
        moves += 4;
      }
      clubNonMotifs(s.X, m, loose, run);
      ASSERT_EQ(checkConsistency(s.X, m, loose), 1) << c.name;
      const double direct = directExact(s.X, m, loose);
      ASSERT_NEAR(exactPosterior(s.X, m, loose, tables), direct, 1e-8 * (1 + std::fabs(direct)))
          << c.name << " after sweep " << sweep;
    }
    EXPECT_GT(moves, 2000) << c.name;
    EXPECT_GT(changed, 100) << c.name;
    EXPECT_EQ(scoreModel(s.X, m, loose, tables), exactPosterior(s.X, m, loose, tables));
  }
}

// An empty program slot adds exactly nothing: two more slots change only
// the program prior lnG(r g) - lnG(N + r g). Without --exact the plain
// score decides.
TEST(ExactScore, EmptySlotsAddNothingAndThePlainScoreStays) {
  testsupport::RandomModelCase s = testsupport::buildRandomModel(testsupport::movesOptions(), 5);
  structForAllConstants a = exactSettings(s.allCons);
  structForAllConstants wider = a;
  wider.r = a.r + 2;
  std::vector<testsupport::Site> sites;
  for (int i = 0; i < s.model.numOfSequences; i++)
    for (int k = 0; k < s.model.numOfMotifs; k++)
      if (s.model.z[i][k] >= 0) sites.push_back({i, k, s.model.z[i][k]});
  modelStruct more = testsupport::modelWithSites(s.X, wider, sites, s.model.I);
  const double N = s.X.num, g = a.pseudoGamma;
  const double slots = std::lgamma(wider.r * g) - std::lgamma(N + wider.r * g) -
                       std::lgamma(a.r * g) + std::lgamma(N + a.r * g);
  EXPECT_NEAR(exactPosterior(s.X, more, wider, exactTables(s.X, wider)) -
                  exactPosterior(s.X, s.model, a, exactTables(s.X, a)),
              slots, 1e-9);

  a.exact = 0;
  EXPECT_EQ(scoreModel(s.X, s.model, a, exactTables()), fullPosterior(s.X, s.model, a));
}

// Draws one move `draws` times from the same state, each time with its own
// seed, and compares the frequency of every outcome with exp(E) of the
// outcomes normalised, E taken from the outcome models themselves.
template <typename Move, typename Key>
void expectDrawsFollowExp(const FASTA &X, const modelStruct &start,
                          const structForAllConstants &a, Move move, Key key, int draws,
                          const std::string &what) {
  exactTables tables(X, a);
  modelStruct work = makeACopyOfModel(start);
  std::map<long, int> seen;
  std::map<long, double> score;
  for (int d = 0; d < draws; d++) {
    justCopyModel(start, work);
    runWorkspace run(static_cast<unsigned int>(1000003u * (d + 1)));
    move(work, run);
    const long k = key(work);
    if (seen[k]++ == 0) score[k] = directExact(X, work, a);
  }
  double top = -INFINITY;
  for (const auto &[k, e] : score) top = std::max(top, e);
  double sum = 0;
  for (const auto &[k, e] : score) sum += std::exp(e - top);
  double covered = 0;
  for (const auto &[k, e] : score) {
    const double p = std::exp(e - top) / sum;
    const double f = static_cast<double>(seen[k]) / draws;
    EXPECT_NEAR(f, p, testsupport::frequencyBound(p, draws)) << what << ", outcome " << k;
    covered += p;
  }
  // The outcomes never drawn carry no weight worth seeing.
  EXPECT_GT(covered, 1 - 5.0 / draws) << what;
}

// The site move's outcomes are its positions and no site; one motif, so no
// drawn site evicts another.
TEST(ExactScore, SiteMoveDrawsExpOfTheChange) {
  for (int rev : {1, 0}) {
    RandomModelOptions c = testsupport::movesOptions();
    c.rev = rev;
    c.m = 1;
    c.r = 2;
    c.numOfSequences = 10;
    c.minLength = 10;
    c.length = 14;
    c.initw = 3;
    c.nProbability = 0.05;
    c.zprob = 0.8;
    testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 11);
    const structForAllConstants a = exactSettings(s.allCons);
    for (int seq : {0, 3}) {
      expectDrawsFollowExp(
          s.X, s.model, a,
          [&](modelStruct &m, runWorkspace &run) { samplezAO(s.X, m, 0, seq, 1.0, a, run); },
          [&](const modelStruct &m) { return static_cast<long>(m.z[seq][0]); }, 40000,
          "rev " + std::to_string(rev) + ", sequence " + std::to_string(seq));
    }
  }
}

TEST(ExactScore, ProgramMoveDrawsExpOfTheChange) {
  RandomModelOptions c = testsupport::movesOptions();
  c.r = 4;
  c.m = 3;
  c.numOfSequences = 8;
  c.zprob = 0.5;
  testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 23);
  const structForAllConstants a = exactSettings(s.allCons);
  for (int seq : {0, 5}) {
    expectDrawsFollowExp(
        s.X, s.model, a, [&](modelStruct &m, runWorkspace &run) { sampleI(s.X, m, seq, a, run); },
        [&](const modelStruct &m) { return static_cast<long>(m.I[seq]); }, 20000,
        "sequence " + std::to_string(seq));
  }
}

// The sampling width moves, at both ends, on models where every option has
// a chance worth measuring and some sites cannot grow; the greedy moves take
// the option of the largest change.
TEST(ExactScore, WidthMovesFollowTheExactChange) {
  int tried = 0;
  for (unsigned int seed = 1; seed < 400 && tried < 4; seed++) {
    RandomModelOptions c = testsupport::movesOptions();
    c.rev = seed % 2;
    c.m = 2;
    c.numOfSequences = 6;
    c.minLength = 8;
    c.length = 14;
    c.minw = 2;
    c.initw = 3;
    c.maxw = 6;
    c.nProbability = 0.05;
    c.zprob = 0.9;
    testsupport::RandomModelCase s = testsupport::buildRandomModel(c, seed);
    structForAllConstants a = exactSettings(s.allCons);
    a.minsites = 1;
    for (int left : {1, 0}) {
      auto sample = [&](modelStruct &m, runWorkspace &run) {
        left ? sampleLeftEnd(s.X, m, 0, a, run.seeds) : sampleRightEnd(s.X, m, 0, a, run.seeds);
      };
      auto width = [](const modelStruct &m) { return static_cast<long>(m.motifs[0].w); };
      // The three outcomes scored directly: keep, and one draw of each of
      // the other two found by trying seeds.
      std::map<long, double> score;
      modelStruct work = makeACopyOfModel(s.model);
      bool someLeave = false;
      for (unsigned int d = 1; d < 300 && score.size() < 3; d++) {
        justCopyModel(s.model, work);
        runWorkspace run(d * 7919u);
        sample(work, run);
        if (!score.count(width(work))) score[width(work)] = directExact(s.X, work, a);
        someLeave = someLeave || testsupport::sitesOf(work, 0) < testsupport::sitesOf(s.model, 0);
      }
      if (score.size() < 3 || !someLeave) continue;
      double top = -INFINITY, sum = 0, least = 1;
      for (const auto &[w, e] : score) top = std::max(top, e);
      for (const auto &[w, e] : score) sum += std::exp(e - top);
      for (const auto &[w, e] : score) least = std::min(least, std::exp(e - top) / sum);
      if (least < 0.03) continue;
      tried++;
      const std::string what = "seed " + std::to_string(seed) + (left ? " left" : " right");
      expectDrawsFollowExp(s.X, s.model, a, sample, width, 20000, what);
      justCopyModel(s.model, work);
      left ? trimLeftEnd(s.X, work, 0, a) : trimRightEnd(s.X, work, 0, a);
      long best = 0;
      for (const auto &[w, e] : score)
        if (e == top) best = w;
      EXPECT_EQ(width(work), best) << what;
      EXPECT_EQ(checkConsistency(s.X, work, a), 1) << what;
    }
  }
  EXPECT_EQ(tried, 4) << "too few width cases with three likely options";
}

}  // namespace

namespace {

int keptMotifs(const modelStruct &m, const structForAllConstants &a) {
  int kept = 0;
  for (const countStruct &motif : m.motifs) kept += !isEmptyMotif(motif, a);
  return kept;
}

// A whole schedule under --exact: motifs the data do not pay for are gone
// from the answer, a planted one stays.
TEST(ExactScore, ScheduleKeepsOnlyMotifsThatPay) {
  structForAllConstants a = testsupport::defaultSettings();
  a.exact = 1;
  a.iter = 60;
  a.improve = 20;
  a.r = 3;
  a.m = 3;
  a.minsites = 4;
  a.minseqs = 3;
  a.maxw = 30;
  for (bool planted : {false, true}) {
    // AT-rich sequences, whose runs of A and T a motif can always gather.
    std::mt19937 rng(7);
    std::discrete_distribution<int> base({35, 15, 15, 35});
    std::vector<std::string> seqs;
    for (int i = 0; i < 40; i++) {
      std::string s;
      for (int t = 0; t < 150; t++) s += "ACGT"[base(rng)];
      if (planted) s.replace(5 + 3 * i, 12, "GATTACACGTCC");
      seqs.push_back(s);
    }
    const FASTA X = testsupport::storeFromSequences(seqs, a);
    runWorkspace run(3);
    modelStruct M = initializeRandomModel(X, a, run.seeds);
    const modelStruct best = learnModel(X, M, nullptr, nullptr, a, run);
    EXPECT_EQ(checkConsistency(X, best, a), 1);
    if (!planted) {
      EXPECT_EQ(keptMotifs(best, a), 0);
      continue;
    }
    ASSERT_EQ(keptMotifs(best, a), 1);
    for (int k = 0; k < best.numOfMotifs; k++) {
      if (isEmptyMotif(best.motifs[k], a)) continue;
      EXPECT_GE(testsupport::sitesOf(best, k), 36);
    }
  }
}

}  // namespace
