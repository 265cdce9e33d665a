// Test support for the sampler's moves: reference weights computed from the
// sites directly (never from the code under test), and the bound a sampled
// frequency must keep.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/settings.h"
#include "model/model.h"
#include "sequence/fasta.h"

namespace testsupport {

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
