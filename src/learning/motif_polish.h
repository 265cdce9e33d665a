// Each motif polished by expectation-maximisation on the evidence over all
// positions (--polish-motifs): its columns and presence re-estimated from
// every window's share of each sequence, then its sites placed anew.
//
// Why: the sampler's states hold a weak motif with a matrix learned from its
// strongest sites only, and such a matrix is sharp enough that the weaker
// true sites fall below the chance of "no site" in the draws and in the
// posterior tally. The expectation-maximisation weighs every window of every
// sequence by its posterior share (and "no site" by its own), so a weak
// site adds its part of a count instead of nothing, the matrix widens to what
// the sites share, and the presence share follows the sequences that hold
// one; each sequence then keeps a site where that is more likely than not.
#pragma once

#include <cstdio>
#include <vector>

#include "model/model.h"
#include "sampler/workspace.h"

struct structForAllConstants;

// What one motif's expectation-maximisation found.
struct motifPolish {
  int iterations = 0;       // E-steps made
  double firstObjective = 0;  // ln of the data under the starting estimate
  double lastObjective = 0;   // ... under the last estimate
  // Per sequence: the posterior probability that it holds a site of the
  // motif, and its most probable window (stored start; -1 where none is
  // free).
  std::vector<double> holds;
  std::vector<int> window;
  // The same under the starting estimate (the first E-step).
  std::vector<double> firstHolds;
  std::vector<int> firstWindow;
};

// The expectation-maximisation of motif mot of `model` (it must have sites):
// the other motifs, the programs' weights and the model's sites stay as they
// are; the motif's column frequencies and its presence share in each
// program are re-estimated until the data's log likelihood rises by less
// than kPolishTolerance nats or kPolishIterations E-steps are made.
motifPolish polishMotif(const FASTA &X, const modelStruct &model, int mot,
                        const structForAllConstants &allCons, runWorkspace &run);

// Each motif with sites in turn: its sites placed where polishMotif says
// (every sequence holding one with posterior above one half, at its most
// probable window); the model taken when that leaves the motif at least -S
// sites, its evidence rises above `current` or rises above the evidence of
// the sites the starting estimate places by the same rule by more than it
// falls below `current`, and the motif stays significant against shuffles
// of the input (as dropInsignificant judges it among the model's motifs).
// Returns the model's evidence after (which may be below `current`). fp:
// the progress file or null.
double polishMotifs(const FASTA &X, modelStruct &model, double current,
                    const structForAllConstants &allCons, runWorkspace &run, std::FILE *fp);
