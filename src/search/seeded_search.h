// The analysis's seeded motif: the strongest alignment a seeded search finds
// in the input, found once and offered to every run's best model.
//
// The site moves sample each site against the chance of placing none, so a
// weak motif of many sites keeps only part of them in the chain and can fall
// below -S before the greedy phases would have taken them back; the seeded
// search finds such a motif directly. It is offered only when the same search
// finds nothing as strong in shuffles of the input (so it adds no chance
// motif).
#pragma once

#include "search/alignment.h"
#include "sequence/fasta.h"

struct structForAllConstants;

// Shuffled optima at or above the seeded alignment's score are expected this
// rarely at most before it is offered to the runs.
inline constexpr double kSeededMotifLevel = 0.001;

// The search reads evenly spaced sequences holding at most this many bases
// for a motif width of 12, fewer for wider ones: its cost grows with both.
inline constexpr long long kSeededBases = 30000;
inline constexpr int kSeededBasesWidth = 12;

// The seeded alignment of the analysis: width -s, one site in every searched
// sequence, from allCons.seededStarts starts drawn from the primary seed, and
// how surprising it is; its sites are then the best window of every input
// sequence under it. Empty (no sites) when the search is off or found
// nothing that passes kSeededMotifLevel.
struct seededMotif {
  SeededAlignment alignment;
  int width = 0;
  double log10p = 0;
  bool lowComplexity = false;  // a repeat or a run (see search/low_complexity)
};
seededMotif findSeededMotif(const FASTA &X, const structForAllConstants &allCons);

// The sequences holding a window of w known bases.
int sequencesWithAWindow(const CodeSequences &seqs, int w);
