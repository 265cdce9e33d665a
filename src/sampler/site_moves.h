// Site moves: the collapsed Gibbs update of one site and its greedy twin.
#pragma once

#include "model/model.h"
#include "sampler/workspace.h"

struct structForAllConstants;

// Takes motif mot's site in sequence seq out of the model, weighs every
// stored position against placing no site and draws; a drawn site evicts the
// sites it meets. Returns 1 when z[seq][mot] changed.
int samplezAO(const FASTA &X, modelStruct &eModel, int mot, int seq, double temp,
              const structForAllConstants &allCons, runWorkspace &run);

// Moves motif mot's site in sequence seq to the best free position, or
// removes it; returns 1 when z[seq][mot] changed. Uses the run's frequency
// scratch.
int pickBestz(const FASTA &X, modelStruct &eModel, int mot, int seq,
              const structForAllConstants &allCons, runWorkspace &run);

// The weights samplezAO draws from, for motif mot in sequence seq with the
// sequence's own site already out of the counts: weights[0 .. n-1] for the
// stored positions and weights[n] for no site (n = length[seq]), all
// proportional to probY * P_motif(i) / P_back(i) and probN, on one common
// scale that keeps them finite. probY and probN are the prior weights of
// having the site (VP' / L') and of lacking it (VA' / temp). Returns their
// sum, 0 when no slot can be drawn. `inLogs` forces the logarithmic path that
// the plain one falls back on. Uses the run's frequency scratch.
double siteWeights(const FASTA &X, const modelStruct &eModel, int mot, int seq, double probY,
                   double probN, double *weights, runWorkspace &run, bool inLogs = false);
