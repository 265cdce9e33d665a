// How surprising a motif is: its alignment's log-likelihood ratio against
// the best alignments of the same width and site count that a direct search
// finds in dinucleotide shuffles of the input.
//
// Why this is honest: the motif was chosen by a search over the sequences, so
// its sites score well in them whatever the data. The comparison is therefore
// made with the same kind of optimum (the strongest alignment of that width
// and number of sites, one site per sequence) found in data that keeps each
// sequence's dinucleotide composition and lengths but holds no motif. The
// search on the shuffles starts from the motif itself, from the shuffle's
// best matches to it and from random windows, and climbs as far as it can;
// the motif's own search had no such
// aim, so the shuffles' optima stand, if anything, above a chance motif.
// The motif itself is scored by the optimum the same search reaches from it
// in the real sequences.
#pragma once

#include <vector>

#include "common/random.h"
#include "search/alignment.h"

// The effort of the search in the shuffles.
struct NullSearch {
  int shuffles = 8;     // shuffled copies of the input, one optimum each
  int starts = 4;       // starts besides the motif itself: this many of the
                        // shuffle's best matches to it, and as many random
                        // windows
  int iterations = 12;  // realignments from each start at most
  // A larger input is judged on evenly spaced sequences holding this many
  // bases, or as many as hold `fewestSites` of the motif's sites at its share
  // of the sequences when that takes more: the cost of the shuffles' search
  // grows with the bases it scans, and a sample at the motif's share asks the
  // same question of fewer sequences.
  long long bases = 1000000;
  int fewestSites = 50;
};

// A motif's score against the shuffles' optima.
struct MotifSignificance {
  double score = 0;       // the score of the motif's alignment, or of the
                          // search's optimum from it when that is higher
  double nullMean = 0;    // mean and standard deviation of the shuffles' optima
  double nullSd = 0;
  double log10p = 0;      // log10 of the chance that a shuffle's optimum reaches it
};

// The significance of an alignment of `sites` sites given by its counts; the
// shuffles draw from `seeds`. On a sample (see NullSearch::bases) the motif
// is scored by the optimum the search reaches from it there, at the sample's
// share of its sites.
MotifSignificance motifSignificance(const CodeSequences &seqs, bool bothStrands,
                                    const ColumnMatrix &counts, int sites,
                                    const NullSearch &search, seedWord &seeds);

// log10 of the chance that the seeded search (strongestAlignment) reaches
// `score` in a dinucleotide shuffle of seqs; the shuffles are spread over
// `threads`, each with draws of its own taken from `seeds`, so the figure is
// the same on any number of threads.
double strongestAlignmentLog10p(const CodeSequences &seqs, bool bothStrands, double score, int w,
                                int sites, const SeededSearch &search, seedWord &seeds,
                                int threads);

// The figure of a motif that the seeded search found as well: the larger
// (the less surprising) of its own and the seeded search's. Its own figure
// measures it against the few starts of NullSearch, a weaker search than the
// one that found it; the seeded search's figure measures it against the
// same search in shuffles. Each may be the fairer one, so the motif is
// called only as surprising as both allow.
double combinedLog10p(double own, double searched);

// A motif is called significant below this expected number of motifs as
// strong in motif-free data.
inline constexpr double kSignificanceLevel = 0.05;

// log10 of the expected number of motifs at least this strong among
// `tested` motifs of motif-free data (at least one).
double log10Expected(double log10p, int tested);

// Whether that expected number lies below kSignificanceLevel.
bool isSignificant(double log10p, int tested);
