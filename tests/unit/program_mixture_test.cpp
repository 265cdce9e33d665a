// Programs weighed with the motifs' expected presence: on presences drawn
// from a known mixture, the fitted programs stay where the true shares put
// the sequences while reassignment by the reported sites drifts; the
// sequences without sites shared between two programs marked by a motif
// each; and the evidence's invariants.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "sampler/program_mixture.h"

namespace {

constexpr double kA = 0.1, kB = 0.1, kGamma = 1.0;

double logAdd(double la, double lb) {
  if (la < lb) std::swap(la, lb);
  return la + std::log1p(std::exp(lb - la));
}

// Two motifs in n sequences and two program slots, every sequence in
// program 0; chance(i, k) is the probability that sequence i carries motif
// k. ln S of a motif in a sequence is drawn as a likelihood ratio should
// be: N(+s^2/2, s) where the motif is there, N(-s^2/2, s) where not (so
// E[S] = 1 without it). A site is reported where ln S > 1.5, as a sampler
// keeps the clear ones.
template <class Chance>
programMixtureData drawn(unsigned seed, int n, double s, Chance chance) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> noise(0, s);
  programMixtureData d;
  d.programs = 2;
  d.logPlaces = Matrix<double>(n, 2, 0.0);
  d.present = Matrix<char>(n, 2, 0);
  d.labels.assign(n, 0);
  for (int i = 0; i < n; i++)
    for (int k = 0; k < 2; k++) {
      const double c = chance(i, k);
      const bool has = c > 0 && u(rng) < c;
      d.logPlaces[i][k] = (has ? 1 : -1) * s * s / 2 + noise(rng);
      d.present[i][k] = d.logPlaces[i][k] > 1.5;
    }
  d.pseudoGamma = kGamma;
  d.pseudoP = kA;
  d.pseudoA = kB;
  return d;
}

// A program of 120 sequences holding two motifs at 0.9 each beside one of
// 240 holding neither.
programMixtureData planted(unsigned seed, double s) {
  programMixtureData d = drawn(seed, 360, s, [](int i, int) { return i < 120 ? 0.9 : 0.0; });
  for (int i = 0; i < 360; i++) d.labels[i] = i < 120 ? 0 : 1;
  return d;
}

// Each sequence to the program of its largest term, the shares counted
// from the reported sites of the members without it, pass after pass until
// none moves (the reassignment without expected presences).
std::vector<int> reassignByReportedSites(const programMixtureData &d) {
  const int N = d.logPlaces.rows(), K = d.logPlaces.cols();
  std::vector<int> labels = d.labels;
  for (int pass = 0; pass < 20; pass++) {
    int moved = 0;
    for (int i = 0; i < N; i++) {
      int best = labels[i];
      double top = -INFINITY;
      for (int p = 0; p < d.programs; p++) {
        double n = 0;
        std::vector<double> held(K, 0.0);
        for (int j = 0; j < N; j++)
          if (j != i && labels[j] == p) {
            n += 1;
            for (int k = 0; k < K; k++) held[k] += d.present[j][k];
          }
        double t = std::log(n + kGamma);
        for (int k = 0; k < K; k++) {
          const double P = held[k] + kA, A = n - held[k] + kB;
          t += logAdd(std::log(A), std::log(P) + d.logPlaces[i][k]) - std::log(A + P);
        }
        if (t > top) {
          top = t;
          best = p;
        }
      }
      moved += best != labels[i];
      labels[i] = best;
    }
    if (moved == 0) break;
  }
  return labels;
}

// The labels the true sizes and shares give.
std::vector<int> trueLabels(const programMixtureData &d) {
  std::vector<int> labels(d.logPlaces.rows());
  for (int i = 0; i < d.logPlaces.rows(); i++) {
    double withMotifs = std::log(1.0 / 3);
    for (int k = 0; k < 2; k++) withMotifs += std::log(0.1 + 0.9 * std::exp(d.logPlaces[i][k]));
    labels[i] = withMotifs > std::log(2.0 / 3) ? 0 : 1;
  }
  return labels;
}

// Two programs of 100, each marked by a motif of its own in 60% of its
// sequences, weak sites (s = 2). The labels are a sampler's: the sequences
// with a reported site of motif 1 alone in program 1, every other one in
// program 0.
programMixtureData ownMotifs(unsigned seed) {
  programMixtureData d =
      drawn(seed, 200, 2.0, [](int i, int k) { return k == i / 100 ? 0.6 : 0.0; });
  for (int i = 0; i < 200; i++) d.labels[i] = d.present[i][1] && !d.present[i][0] ? 1 : 0;
  return d;
}

int wrongOfOwnMotifs(const std::vector<int> &labels) {
  int wrong = 0;
  for (int i = 0; i < 200; i++) wrong += labels[i] != i / 100;
  return wrong;
}

int lostFromProgram(const std::vector<int> &labels) {
  int lost = 0;
  for (int i = 0; i < 120; i++) lost += labels[i] != 0;
  return lost;
}

}  // namespace

TEST(ProgramMixture, WeakSitesStayInTheirProgramWhereReportedSitesDrift) {
  // Weak sites (s = 2): from the planted labels, the reassignment by the
  // reported sites pushes out the members whose site went unreported, the
  // program's shares rise, and more follow; the mixture loses less than
  // half as many more than the true shares would.
  int hard = 0, fitted = 0, truth = 0;
  for (unsigned seed = 1; seed <= 3; seed++) {
    const programMixtureData d = planted(seed, 2.0);
    hard += lostFromProgram(reassignByReportedSites(d));
    fitted += lostFromProgram(fitProgramMixture(d));
    truth += lostFromProgram(trueLabels(d));
  }
  EXPECT_GT(hard, truth * 13 / 10) << "hard " << hard << ", truth " << truth;
  EXPECT_LT(2 * (fitted - truth), hard - truth)
      << "hard " << hard << ", truth " << truth << ", fitted " << fitted;
}

TEST(ProgramMixture, SequencesWithoutSitesSharedEvenlyGoWhereTheirWindowsPoint) {
  // Each program's size and share enter the likelihood only as their
  // product, so a fit that starts with the sequences without sites in
  // program 0 keeps most of them there (about two thirds of the sequences
  // in it); started with them in both alike, it ends near the sizes and
  // shares that were planted, and each goes where its weak site points.
  int labelled = 0, even = 0, truth = 0, labelledInFirst = 0, evenInFirst = 0;
  for (unsigned seed = 1; seed <= 3; seed++) {
    const programMixtureData d = ownMotifs(seed);
    const std::vector<int> kept = fitProgramMixture(d);
    const std::vector<int> shared = fitProgramMixture(d, siteFreeStart::even);
    labelled += wrongOfOwnMotifs(kept);
    even += wrongOfOwnMotifs(shared);
    for (int i = 0; i < 200; i++) {
      labelledInFirst += kept[i] == 0;
      evenInFirst += shared[i] == 0;
    }
    std::vector<int> planted(200);
    for (int i = 0; i < 200; i++)
      planted[i] = std::log(0.4 + 0.6 * std::exp(d.logPlaces[i][1])) >
                   std::log(0.4 + 0.6 * std::exp(d.logPlaces[i][0]));
    truth += wrongOfOwnMotifs(planted);
  }
  const std::string said = "wrong: labelled " + std::to_string(labelled) + ", even " +
                           std::to_string(even) + ", planted shares " + std::to_string(truth) +
                           "; in program 0 of 600: labelled " + std::to_string(labelledInFirst) +
                           ", even " + std::to_string(evenInFirst);
  EXPECT_GT(labelledInFirst, 360) << said;
  EXPECT_GT(evenInFirst, 240) << said;
  EXPECT_LT(evenInFirst, 360) << said;
  EXPECT_LT(even, labelled) << said;
  EXPECT_LE(even, truth * 11 / 10) << said;
}

TEST(ProgramMixture, ExpectedPresenceRanksThePlantedProgramsAboveTheDriftedOnes) {
  for (unsigned seed = 1; seed <= 3; seed++) {
    programMixtureData d = planted(seed, 2.0);
    const double plantedEvidence = expectedPresenceEvidence(d);
    d.labels = reassignByReportedSites(d);
    EXPECT_GT(plantedEvidence, expectedPresenceEvidence(d)) << "seed " << seed;
  }
}

TEST(ProgramMixture, EvidenceInvariants) {
  programMixtureData d = planted(7, 2.0);
  const double two = expectedPresenceEvidence(d);
  // A motif whose windows say nothing (S = 1 everywhere) adds nothing.
  programMixtureData silent = d;
  silent.logPlaces = Matrix<double>(360, 3, 0.0);
  silent.present = Matrix<char>(360, 3, 0);
  for (int i = 0; i < 360; i++)
    for (int k = 0; k < 2; k++) {
      silent.logPlaces[i][k] = d.logPlaces[i][k];
      silent.present[i][k] = d.present[i][k];
    }
  EXPECT_NEAR(expectedPresenceEvidence(silent), two, 1e-9);
  // Renumbering the programs changes nothing.
  programMixtureData swapped = d;
  for (int &p : swapped.labels) p = 1 - p;
  EXPECT_NEAR(expectedPresenceEvidence(swapped), two, 1e-9);
  // Without motifs, nothing.
  programMixtureData none = d;
  none.logPlaces = Matrix<double>(360, 0, 0.0);
  none.present = Matrix<char>(360, 0, 0);
  EXPECT_EQ(expectedPresenceEvidence(none), 0.0);
  EXPECT_EQ(fitProgramMixture(none), d.labels);
}

TEST(ProgramMixture, FitLeavesEmptyProgramsEmpty) {
  programMixtureData d = planted(3, 2.0);
  d.programs = 4;
  for (int &p : d.labels) p = p == 0 ? 1 : 3;
  for (int p : fitProgramMixture(d)) EXPECT_TRUE(p == 1 || p == 3);
}
