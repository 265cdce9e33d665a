// Each motif's expected presence (--expected-presence): the evidence of a
// model when a motif's presence in a sequence counts for what its windows
// say rather than for whether a site was reported there, and the programs
// fitted as a mixture by expectation-maximisation.
//
// A sequence's term for program p is pi_p * prod_k [(1 - g_pk) + g_pk S_ik]
// (see sampler/evidence.h). With g_pk the share of p's members that hold a
// reported site of k, a program made of the sequences whose site of k was
// reported gets g_pk near 1, and the members whose site is weak or was not
// reported (their S_ik still above 1) score better in a program without k:
// a partition sorted by the reported sites outscores the true one, and
// every reassignment by it drifts further. Here g_pk solves
//   g_pk (n_p + a + b) = sum over members j of q_jk(g_pk) + a,
//   q_jk(g) = g S_jk / ((1 - g) + g S_jk),
// the members' expected presences at the share itself (the stationary point
// of the members' likelihood in g, with the pseudocounts a and b as prior
// counts), so a weak site counts for what its windows say in every program.
#pragma once

#include <vector>

#include "common/matrix.h"
#include "model/model.h"

struct structForAllConstants;

// What the weighing reads, for the motifs in use only: for each sequence i
// and motif k, ln S_ik (what k's windows in i say against none) and whether
// i holds a reported site of k; each sequence's program; the pseudocounts.
struct programMixtureData {
  int programs = 0;         // program slots, 0..programs-1
  Matrix<double> logPlaces; // [i][k]: ln S_ik
  Matrix<char> present;     // [i][k]: 1 when sequence i holds a site of k
  std::vector<int> labels;  // [i]: program of sequence i
  double pseudoGamma = 0;   // pseudocount of a program's size
  double pseudoP = 0;       // pseudocount of a motif's presence (a)
  double pseudoA = 0;       // pseudocount of its absence (b)
};

// The model's programs and reported sites, and ln S_ik from logPlaces
// ([i][k] over every motif slot), for the motifs with sites.
programMixtureData programMixtureOf(const modelStruct &model, const Matrix<double> &logPlaces,
                                    const structForAllConstants &allCons);

// The evidence of the labels: sum over sequences i of ln sum_p of i's term
// for p, every size and share without i (its own expected presences taken
// out of its program's), as sequenceEvidence weighs them; 0 without motifs.
// Each sequence's ln E_i goes into perSequence when given.
double expectedPresenceEvidence(const programMixtureData &data,
                                std::vector<double> *perSequence = nullptr);

// Where the mixture's fit starts a sequence that holds no reported site of
// any motif in use: in its labelled program, or in every program in use
// alike. Two programs each marked by a motif of its own leave that choice
// to the start: the likelihood depends on each program's size and share
// only through their product, so every split of the sequences without
// sites between them is fitted equally well, and the fit keeps the split
// it starts from (labels drawn by the sampler put most of them in one
// program, and with them the weak sites of the other's motif).
enum class siteFreeStart { labelled, even };

// The programs fitted as a mixture: starting from the data's labels and
// reported sites, the sizes and shares from every sequence's expected
// membership and presences, and those from the sizes and shares, until the
// likelihood settles; each sequence then goes to its likeliest program.
// Programs without members stay empty.
std::vector<int> fitProgramMixture(const programMixtureData &data,
                                   siteFreeStart start = siteFreeStart::labelled);
