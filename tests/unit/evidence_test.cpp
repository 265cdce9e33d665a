// The evidence over all positions against a brute-force enumeration on tiny
// inputs, and its sign on a planted motif.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "models.h"
#include "sampler/evidence.h"
#include "sequence/background.h"

using namespace testsupport;

namespace {

double logSumExp(const std::vector<double> &terms) {
  double top = -INFINITY;
  for (double t : terms) top = std::max(top, t);
  if (top == -INFINITY) return top;
  double s = 0;
  for (double t : terms) s += std::exp(t - top);
  return top + std::log(s);
}

// ln of sequence i's predictive likelihood ratio by enumeration: every
// program, and every joint placement of the motifs (each none or a window
// free of the other motifs' current sites), its probability computed from
// counts recounted from z and I alone without sequence i.
double bruteSequenceEvidence(const FASTA &X, const modelStruct &model, int i,
                             const structForAllConstants &allCons) {
  const int N = model.numOfSequences, m = model.numOfMotifs, r = model.numOfRegProgs;
  std::vector<int> used;
  for (int k = 0; k < m; k++) {
    bool any = false;
    for (int s = 0; s < N; s++) any = any || model.z[s][k] >= 0;
    if (any) used.push_back(k);
  }
  // Leave-one-out column frequencies per used motif: [k][j][b].
  std::vector<std::vector<std::array<double, 4>>> freq(m);
  for (int k : used) {
    const int w = model.motifs[k].w;
    std::vector<std::array<double, 4>> c(w, {allCons.pseudo, allCons.pseudo, allCons.pseudo,
                                             allCons.pseudo});
    double n = 0;
    for (int s = 0; s < N; s++) {
      if (s == i || model.z[s][k] < 0) continue;
      n += 1;
      for (int j = 0; j < w; j++) c[j][X.seq[s][model.z[s][k] + j]] += 1;
    }
    for (auto &col : c)
      for (double &x : col) x /= n + 4 * allCons.pseudo;
    freq[k] = c;
  }
  // The windows each motif may take in sequence i: -1 for none, then starts.
  std::vector<std::vector<int>> options(m);
  modelStruct probe = model;
  for (int k : used) {
    options[k].push_back(-1);
    for (int s = 0; s + model.motifs[k].w <= X.length[i]; s++) {
      probe.z[i][k] = s;
      if (pieceContainsNorOverlaps(X, probe, i, k) == 0) options[k].push_back(s);
    }
    probe.z[i][k] = model.z[i][k];
  }
  const double L = lPrime(X, i);
  std::vector<double> terms;
  for (int p = 0; p < r; p++) {
    double members = 0;
    for (int s = 0; s < N; s++) members += s != i && model.I[s] == p;
    const double prior = std::log((members + allCons.pseudoGamma) /
                                  (N - 1 + r * allCons.pseudoGamma));
    // Enumerate the joint placements of the used motifs.
    std::vector<size_t> pick(used.size(), 0);
    for (;;) {
      double t = prior;
      for (size_t u = 0; u < used.size(); u++) {
        const int k = used[u], start = options[k][pick[u]];
        double with = 0;
        for (int s = 0; s < N; s++) with += s != i && model.I[s] == p && model.z[s][k] >= 0;
        const double share = (with + allCons.pseudoP) /
                             (members + allCons.pseudoP + allCons.pseudoA);
        if (start < 0) {
          t += std::log(1 - share);
        } else {
          t += std::log(share / L);
          for (int j = 0; j < model.motifs[k].w; j++)
            t += std::log(freq[k][j][X.seq[i][start + j]]);
          t -= std::log(tableOfBackground(X, i, start, model.motifs[k].w));
        }
      }
      terms.push_back(t);
      size_t u = 0;
      while (u < used.size() && ++pick[u] == options[used[u]].size()) pick[u++] = 0;
      if (u == used.size()) break;
    }
  }
  return logSumExp(terms);
}

}  // namespace

TEST(Evidence, MatchesEnumerationOnTinyModels) {
  // Both strands and one; crowded sequences so that sites block each other.
  for (int rev : {1, 0}) {
    for (unsigned int seed = 1; seed <= 6; seed++) {
      RandomModelOptions o;
      o.numOfSequences = 4;
      o.minLength = 8;
      o.length = 12;
      o.nProbability = seed % 3 == 0 ? 0.05 : 0;
      o.rev = rev;
      o.minw = 3;
      o.initw = 3;
      o.maxw = 5;
      o.r = 3;
      o.m = 2;
      o.fill = 0.7;
      RandomModelCase c = buildRandomModel(o, seed);
      runWorkspace run(seed);
      evidenceParts parts;
      const double total = evaluateEvidence(c.X, c.model, c.allCons, run, parts);
      double brute = 0;
      for (int i = 0; i < c.model.numOfSequences; i++) {
        const double b = bruteSequenceEvidence(c.X, c.model, i, c.allCons);
        EXPECT_NEAR(parts.perSequence[i], b, 1e-9) << "rev " << rev << " seed " << seed
                                                   << " sequence " << i;
        brute += b;
      }
      EXPECT_NEAR(total, brute, 1e-8);
    }
  }
}

TEST(Evidence, MotifFreeModelScoresZero) {
  RandomModelOptions o;
  o.fill = 0;
  RandomModelCase c = buildRandomModel(o, 3);
  runWorkspace run(1);
  EXPECT_EQ(modelEvidence(c.X, c.model, c.allCons, run), 0.0);
}

TEST(Evidence, RanksPlantedSitesAboveJunkAndACopyBelowOneMotif) {
  // 30 random sequences of 60 bases, 20 of them carrying TGACGTCA.
  std::mt19937 rng(7);
  structForAllConstants allCons = smallSettings(2, 2, 1, 6, 8, 12);
  std::vector<std::string> seqs;
  std::vector<int> planted;
  for (int i = 0; i < 30; i++) {
    std::string s = randomDNA(rng, 60);
    int at = -1;
    if (i < 20) {
      at = static_cast<int>(rng() % 50);
      s.replace(at, 8, "TGACGTCA");
    }
    seqs.push_back(s);
    planted.push_back(at);
  }
  FASTA X = storeFromSequences(seqs, allCons);
  runWorkspace run(1);
  std::vector<Site> truth, junk, split;
  for (int i = 0; i < 30; i++) {
    if (planted[i] >= 0) {
      truth.push_back({i, 0, planted[i]});
      split.push_back({i, i % 2, planted[i]});
    }
    junk.push_back({i, 0, static_cast<int>(rng() % 50)});
  }
  for (Site &s : split) s.mot = s.seq % 2;
  const double withTruth = modelEvidence(X, modelWithSites(X, allCons, truth), allCons, run);
  const double withJunk = modelEvidence(X, modelWithSites(X, allCons, junk), allCons, run);
  const double asCopies = modelEvidence(X, modelWithSites(X, allCons, split), allCons, run);
  EXPECT_GT(withTruth, 20.0);
  EXPECT_LT(withJunk, 0.0);
  EXPECT_GT(withTruth, asCopies);
  EXPECT_GT(asCopies, withJunk);
}
