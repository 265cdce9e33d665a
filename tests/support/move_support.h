// Test support for the sampler's moves: hand-built and random models, the
// invariants every move must keep, and reference weights computed from the
// sites directly (never from the code under test).
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/consistency.h"
#include "model/init.h"
#include "model/model.h"
#include "model/placement.h"
#include "sequence/background.h"
#include "test_store.h"

namespace testsupport {

// Default settings with r programs, m motifs and motifs of width initw
// (limits minw and maxw), for small hand-built cases.
inline structForAllConstants movesSettings(int r, int m, int initw, int minw = 2, int maxw = 200) {
  structForAllConstants allCons = defaultSettings();
  allCons.r = r;
  allCons.m = m;
  allCons.initw = initw;
  allCons.minw = minw;
  allCons.maxw = maxw;
  return allCons;
}

// A consistent model with the given site starts (z[i][k], -1 for none),
// programs and, when given, motif widths; every derived value recounted.
inline modelStruct modelFromStarts(const FASTA &X, const structForAllConstants &allCons,
                                  const std::vector<std::vector<int>> &z,
                                  const std::vector<int> &I,
                                  const std::vector<int> &widths = {}) {
  modelStruct model = initializeNullModel(X, allCons);
  for (size_t k = 0; k < widths.size(); k++) model.motifs[k].w = widths[k];
  for (int p = 0; p < model.numOfRegProgs; p++) model.gammaCounts[p] = allCons.pseudoGamma;
  model.totDenom = 0;
  for (int i = 0; i < model.numOfSequences; i++) {
    model.I[i] = I[i];
    model.gammaCounts[I[i]] += 1;
    model.totMotifs[i] = 0;
    for (int k = 0; k < model.numOfMotifs; k++) {
      model.z[i][k] = z[i][k];
      model.zDenom[i][k] = 0;
      if (z[i][k] < 0) continue;
      model.zDenom[i][k] = tableOfBackground(X, i, z[i][k], model.motifs[k].w);
      model.totDenom += std::log(model.zDenom[i][k]);
      model.totMotifs[i]++;
    }
  }
  computeCounts(X, model, allCons);
  computeVAVP(model, allCons);
  return model;
}

// "" when every present site is usable and meets no other site or mirror;
// else a description of the first that does not.
inline std::string sitesApartViolation(const FASTA &X, const modelStruct &model) {
  for (int i = 0; i < model.numOfSequences; i++)
    for (int k = 0; k < model.numOfMotifs; k++)
      if (model.z[i][k] >= 0 && pieceContainsNorOverlaps(X, model, i, k) != 0)
        return "seq " + std::to_string(i) + " motif " + std::to_string(k) + " at " +
               std::to_string(model.z[i][k]) + " is unusable or overlaps";
  return "";
}

// A random store and a random starting model for property tests.
struct movesCase {
  std::string name;
  int rev = 1;
  double nProbability = 0.03;
  int sequences = 12;
  int minLength = 20;
  int maxLength = 60;
  int minw = 3;
  int maxw = 30;
  int initw = 6;
  int r = 3;
  int m = 3;
  double zprob = 0.7;
};

struct randomSetup {
  structForAllConstants allCons;
  FASTA X;
  modelStruct model;
};

inline randomSetup randomMovesSetup(const movesCase &c, unsigned int seed) {
  randomSetup s;
  s.allCons = defaultSettings();
  s.allCons.rev = c.rev;
  s.allCons.minw = c.minw;
  s.allCons.maxw = c.maxw;
  s.allCons.initw = c.initw;
  s.allCons.r = c.r;
  s.allCons.m = c.m;
  s.allCons.zprob = c.zprob;
  std::mt19937 rng(seed);
  std::vector<std::string> seqs;
  for (int i = 0; i < c.sequences; i++) {
    int length = c.minLength + static_cast<int>(rng() % (c.maxLength - c.minLength + 1));
    seqs.push_back(randomDNA(rng, length, c.nProbability));
  }
  s.X = storeFromSequences(seqs, s.allCons);
  seedWord seeds = seed;
  s.model = initializeRandomModel(s.X, s.allCons, seeds);
  return s;
}

// The shapes the property tests run on: both strands and one, Ns, crowded
// short sequences, narrow motifs at the minimum width and wide ones at the
// maximum.
inline std::vector<movesCase> propertyCases() {
  std::vector<movesCase> cases;
  movesCase base;
  base.name = "both strands";
  cases.push_back(base);
  movesCase single = base;
  single.name = "one strand";
  single.rev = 0;
  cases.push_back(single);
  movesCase crowded = base;
  crowded.name = "crowded";
  crowded.minLength = 8;
  crowded.maxLength = 16;
  crowded.m = 4;
  crowded.initw = 3;
  crowded.zprob = 1.0;
  crowded.nProbability = 0.1;
  cases.push_back(crowded);
  movesCase narrow = base;
  narrow.name = "minimum width";
  narrow.minw = 1;
  narrow.initw = 1;
  narrow.rev = 0;
  cases.push_back(narrow);
  movesCase wide = base;
  wide.name = "maximum width";
  wide.minw = 6;
  wide.maxw = 24;
  wide.initw = 24;
  wide.minLength = 20;
  wide.maxLength = 70;
  cases.push_back(wide);
  return cases;
}

// Probabilities of the slots of the collapsed site update of motif mot in
// sequence seq, from the stated formula: the site of seq left out of the
// counts and of the program's presence counts, positions weighed by
// (VP' / L') P_motif / P_back, no site (slot n) by VA' / temp.
inline std::vector<double> referenceSiteProbabilities(const FASTA &X, const modelStruct &model,
                                                      int mot, int seq, double temp,
                                                      const structForAllConstants &allCons) {
  const int w = model.motifs[mot].w;
  const int n = X.length[seq];
  std::vector<std::vector<long double>> counts(w, std::vector<long double>(4, allCons.pseudo));
  long double total = 4.0L * allCons.pseudo;
  long double present = allCons.pseudoP, absent = allCons.pseudoA;
  for (int i = 0; i < model.numOfSequences; i++) {
    if (i == seq) continue;
    const int s = model.z[i][mot];
    if (model.I[i] == model.I[seq]) (s >= 0 ? present : absent) += 1;
    if (s < 0) continue;
    for (int j = 0; j < w; j++) counts[j][X.seq[i][s + j]] += 1;
    total += 1;
  }
  const long double L = X.nonRepLength[seq] == 0 ? 1.0L : X.nonRepLength[seq];
  std::vector<long double> logs(n + 1, -INFINITY);
  long double top = -INFINITY;
  for (int i = 0; i + w <= n; i++) {
    bool usable = true;
    for (int j = 0; j < w; j++) usable = usable && X.seq[seq][i + j] < 4;
    if (!usable) continue;
    long double lw = std::log(present / L);
    for (int j = 0; j < w; j++) lw += std::log(counts[j][X.seq[seq][i + j]] / total);
    long double back = 0;
    for (int j = 0; j < w; j++) back += std::log(static_cast<long double>(X.back[seq][i + j]));
    logs[i] = lw - back;
    top = std::max(top, logs[i]);
  }
  logs[n] = std::log(absent / temp);
  top = std::max(top, logs[n]);
  long double sum = 0;
  for (long double &v : logs) sum += (v = std::exp(v - top));
  std::vector<double> probs(n + 1);
  for (int i = 0; i <= n; i++) probs[i] = static_cast<double>(logs[i] / sum);
  return probs;
}

// Allowed distance of an observed frequency from p over `draws` draws: five
// standard deviations (a chance below 1e-6 per slot of a false alarm), plus
// a little for probabilities too small for the normal approximation.
inline double frequencyBound(double p, int draws) {
  return 5.0 * std::sqrt(p * (1 - p) / draws) + 3.0 / draws;
}

}  // namespace testsupport
