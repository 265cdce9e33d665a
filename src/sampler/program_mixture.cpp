// The evidence with each motif's expected presence, and the programs fitted
// as a mixture.
#include "sampler/program_mixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/mathx.h"
#include "common/settings.h"

namespace {

constexpr double kMinusInf = -std::numeric_limits<double>::infinity();
// A share is solved to this: at the solution the members' likelihood is
// stationary in it, so the evidence is off by the square of the error.
constexpr double kShareTolerance = 1e-9;
constexpr int kShareSteps = 60;
// Mixture iterations at most; the fit stops earlier once one gains less
// than kSettled nats a sequence.
constexpr int kMixtureIterations = 500;
constexpr double kSettled = 1e-10;

// ln((1 - g) + g S) from ln S.
double logMixed(double g, double logS) { return logAdd(std::log1p(-g), std::log(g) + logS); }

// The expected presence g S / ((1 - g) + g S).
double expectedPresence(double g, double logS) {
  return std::exp(std::log(g) + logS - logMixed(g, logS));
}

// The share g of motif k among the members solving
// g (n + a + b) = sum q_j(g) + a: F(g) = sum q_j(g) + a - g (n + a + b) is
// a at 0 and -b at 1, so Newton's steps are kept inside the bracket and
// halve it where they would leave it.
double solveShare(const programMixtureData &data, const std::vector<int> &members, int k,
                  double start) {
  const double a = data.pseudoP, b = data.pseudoA;
  const double n = static_cast<double>(members.size());
  double lo = 0, hi = 1, g = std::clamp(start, 1e-12, 1 - 1e-12);
  for (int step = 0; step < kShareSteps; step++) {
    double F = a - g * (n + a + b), dF = -(n + a + b);
    for (int j : members) {
      const double logS = data.logPlaces[j][k], lm = logMixed(g, logS);
      F += std::exp(std::log(g) + logS - lm);
      dF += std::exp(logS - 2 * lm);  // dq/dg = S / ((1 - g) + g S)^2
    }
    (F > 0 ? lo : hi) = g;
    double next = g - F / dF;
    if (!(next > lo && next < hi)) next = (lo + hi) / 2;
    if (std::fabs(next - g) < kShareTolerance) return next;
    g = next;
  }
  return g;
}

std::vector<std::vector<int>> membersOf(const programMixtureData &data) {
  std::vector<std::vector<int>> members(data.programs);
  for (int i = 0; i < static_cast<int>(data.labels.size()); i++)
    members[data.labels[i]].push_back(i);
  return members;
}

}  // namespace

programMixtureData programMixtureOf(const modelStruct &model, const Matrix<double> &logPlaces,
                                    const structForAllConstants &allCons) {
  std::vector<int> motifs;
  for (int k = 0; k < model.numOfMotifs; k++)
    if (!isEmptyMotif(model.motifs[k], allCons)) motifs.push_back(k);
  const int N = model.numOfSequences, K = static_cast<int>(motifs.size());
  programMixtureData data;
  data.programs = model.numOfRegProgs;
  data.logPlaces = Matrix<double>(N, K, 0.0);
  data.present = Matrix<char>(N, K, 0);
  data.labels.resize(N);
  for (int i = 0; i < N; i++) {
    data.labels[i] = model.I[i];
    for (int c = 0; c < K; c++) {
      data.logPlaces[i][c] = logPlaces[i][motifs[c]];
      data.present[i][c] = model.z[i][motifs[c]] >= 0;
    }
  }
  data.pseudoGamma = allCons.pseudoGamma;
  data.pseudoP = allCons.pseudoP;
  data.pseudoA = allCons.pseudoA;
  return data;
}

double expectedPresenceEvidence(const programMixtureData &data,
                                std::vector<double> *perSequence) {
  const int N = data.logPlaces.rows(), K = data.logPlaces.cols(), R = data.programs;
  if (perSequence != nullptr) perSequence->assign(N, 0.0);
  if (K == 0) return 0;
  const std::vector<std::vector<int>> members = membersOf(data);
  // Per program and motif, the members' expected presences summed at the
  // solved share; each member's own, to take it out of its program's.
  Matrix<double> held(R, K, 0.0), own(N, K, 0.0);
  for (int p = 0; p < R; p++) {
    const double n = static_cast<double>(members[p].size());
    if (n == 0) continue;
    for (int k = 0; k < K; k++) {
      double reported = 0;
      for (int j : members[p]) reported += data.present[j][k];
      const double g = solveShare(data, members[p], k,
                                  (reported + data.pseudoP) / (n + data.pseudoP + data.pseudoA));
      for (int j : members[p]) {
        own[j][k] = expectedPresence(g, data.logPlaces[j][k]);
        held[p][k] += own[j][k];
      }
    }
  }
  // Sizes as the model's gamma counts: pseudoGamma in every slot, the
  // sequence itself out of its own.
  const double sizes = N + data.pseudoGamma * R - 1;
  double total = 0;
  for (int i = 0; i < N; i++) {
    double e = kMinusInf;
    for (int p = 0; p < R; p++) {
      const bool mine = data.labels[i] == p;
      const double n = static_cast<double>(members[p].size()) - (mine ? 1 : 0);
      double t = std::log(n + data.pseudoGamma) - std::log(sizes);
      for (int k = 0; k < K; k++) {
        const double h = held[p][k] - (mine ? own[i][k] : 0.0);
        const double P = h + data.pseudoP, A = n - h + data.pseudoA;
        t += logAdd(std::log(A), std::log(P) + data.logPlaces[i][k]) - std::log(A + P);
      }
      e = logAdd(e, t);
    }
    if (perSequence != nullptr) (*perSequence)[i] = e;
    total += e;
  }
  return total;
}

std::vector<int> fitProgramMixture(const programMixtureData &data, siteFreeStart start) {
  const int N = data.logPlaces.rows(), K = data.logPlaces.cols(), R = data.programs;
  std::vector<int> labels = data.labels;
  if (K == 0) return labels;
  // Memberships r[i][p] and presences q[i][p K + k], first the labels and
  // the reported sites.
  Matrix<double> r(N, R, 0.0), q(N, R * K, 0.0);
  std::vector<char> used(R, 0);
  for (int i = 0; i < N; i++) {
    used[data.labels[i]] = 1;
    r[i][data.labels[i]] = 1;
    for (int p = 0; p < R; p++)
      for (int k = 0; k < K; k++) q[i][p * K + k] = data.present[i][k];
  }
  int usedCount = 0;
  for (int p = 0; p < R; p++) usedCount += used[p];
  if (start == siteFreeStart::even)
    for (int i = 0; i < N; i++) {
      if (std::any_of(data.present[i], data.present[i] + K, [](char c) { return c != 0; }))
        continue;
      for (int p = 0; p < R; p++) r[i][p] = used[p] ? 1.0 / usedCount : 0.0;
    }
  std::vector<double> logSize(R, kMinusInf), term(R);
  Matrix<double> share(R, K, 0.0);
  double previous = kMinusInf;
  for (int it = 0; it < kMixtureIterations; it++) {
    for (int p = 0; p < R; p++) {
      if (!used[p]) continue;
      double n = 0;
      for (int i = 0; i < N; i++) n += r[i][p];
      logSize[p] = std::log((n + data.pseudoGamma) / (N + data.pseudoGamma * usedCount));
      for (int k = 0; k < K; k++) {
        double h = 0;
        for (int i = 0; i < N; i++) h += r[i][p] * q[i][p * K + k];
        share[p][k] = (h + data.pseudoP) / (n + data.pseudoP + data.pseudoA);
      }
    }
    double total = 0;
    for (int i = 0; i < N; i++) {
      double e = kMinusInf;
      for (int p = 0; p < R; p++) {
        term[p] = kMinusInf;
        if (!used[p]) continue;
        double t = logSize[p];
        for (int k = 0; k < K; k++) {
          const double lm = logMixed(share[p][k], data.logPlaces[i][k]);
          q[i][p * K + k] = std::exp(std::log(share[p][k]) + data.logPlaces[i][k] - lm);
          t += lm;
        }
        term[p] = t;
        e = logAdd(e, t);
      }
      for (int p = 0; p < R; p++) r[i][p] = std::exp(term[p] - e);
      total += e;
    }
    if (total - previous < kSettled * N) break;
    previous = total;
  }
  for (int i = 0; i < N; i++)
    labels[i] = static_cast<int>(std::max_element(r[i], r[i] + R) - r[i]);
  return labels;
}
