// The evidence of a model over all positions: for every sequence, the log of
// its predictive likelihood against the background, with its sites and its
// program summed over instead of fixed.
//
//   ln E_i = ln sum_p  pi_p * prod_k [ (1 - g_pk) + g_pk * S_ik ]
//   S_ik   = (1 / L'_i) * sum over the free windows s of motif k in sequence
//            i (both strands) of P_k(window s) / P_back(window s)
//
// Every frequency is taken from the other sequences (leave one out): motif
// k's column frequencies from the other sequences' sites, the presence share
// g_pk = VP' / (VA' + VP') and the program weight pi_p = gamma'_p / sum gamma'
// from the counts without sequence i. A window is free when it meets no
// other motif's site in that sequence (nor its mirror), so two copies of one
// motif compete for the same windows instead of being counted twice. The
// model's evidence is the sum of ln E_i; a model without motifs scores 0.
//
// With --expected-presence the presence shares are not counted from the
// reported sites but solved from every member's expected presence (see
// sampler/program_mixture.h), and ln E_i is taken with those.
//
// Why this and not the score of one state: a weak motif's sites could lie in
// many windows, and a score that fixes each site at one window charges ln L'
// for where it lies; summed over every window, a motif is credited with what
// its windows together say, and a copy or a chance motif gains little. The
// sums are the normalisers of the site and program draws, so one evaluation
// costs about one sweep of the motifs that have sites.
#pragma once

#include <cmath>
#include <vector>

#include "common/matrix.h"
#include "model/model.h"
#include "sampler/window_weights.h"
#include "sampler/workspace.h"

struct structForAllConstants;

// The parts of one evaluation.
struct evidenceParts {
  Matrix<double> logPlaces;          // [i][k]: ln S_ik; 0 for a motif without sites
  std::vector<double> perSequence;   // ln E_i
  double total = 0;                  // sum of ln E_i
};

// Whether the plain window weights stand for `sum`, the sum of a sequence's
// free windows: no background product was too small, and what underflowed
// products may have lost is below 2^-40 of it; else the windows are weighed
// again in logs.
inline bool plainWindowSumHolds(const windowSums &sums, double sum) {
  return sums.plainHolds && std::isfinite(sums.sum) && sum > 0 && sums.missing <= sum * 0x1p-40;
}

// Column frequencies of motif mot without sequence seq's own site, as
// freq[4j + b] (0 for a count that is not positive; in logs when asked).
void leaveOneOutFrequencies(const FASTA &X, const modelStruct &eModel, int mot, int seq,
                            double *freq, bool inLogs);

// ln S_ik of motif mot (with sites) in sequence seq.
double logPlaceSum(const FASTA &X, const modelStruct &eModel, int mot, int seq,
                   const structForAllConstants &allCons, runWorkspace &run);

// ln E_i of sequence seq from its row of ln S_ik (motifs without sites
// skipped).
double sequenceEvidence(const modelStruct &eModel, int seq, const double *logPlaces,
                        const structForAllConstants &allCons);

// ln of sequence seq's term for program p alone: pi_p * prod_k [...], with
// the sequence's own membership and presence left out of the counts.
double programTerm(const modelStruct &eModel, int seq, int p, const double *logPlaces,
                   const structForAllConstants &allCons);

// The sum of ln E_i over the sequences from their rows of ln S_ik, each
// ln E_i put in perSequence when given; with --expected-presence the
// presence shares solved from the expected presences.
double evidenceFromPlaces(const modelStruct &eModel, const Matrix<double> &logPlaces,
                          const structForAllConstants &allCons,
                          std::vector<double> *perSequence = nullptr);

// Fills every part for the model; returns the total.
double evaluateEvidence(const FASTA &X, const modelStruct &eModel,
                        const structForAllConstants &allCons, runWorkspace &run,
                        evidenceParts &parts);

// The total alone.
double modelEvidence(const FASTA &X, const modelStruct &eModel,
                     const structForAllConstants &allCons, runWorkspace &run);
