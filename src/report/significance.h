// How surprising a motif is: its alignment's log-likelihood ratio against the
// best alignments of the same width and site count that a direct search finds
// in dinucleotide shuffles of the input.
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

#include <cmath>
#include <vector>

#include "common/random.h"
#include "report/motif_core.h"

// Sequences as base codes (0..3, 4 for an unknown base), forward strand only.
using CodeSequences = std::vector<std::vector<unsigned char>>;

// Shuffles each run of known bases in place, keeping its dinucleotide counts
// and its first and last base; unknown bases stay where they are.
void dinucleotideShuffle(std::vector<unsigned char> &seq, seedWord &seeds);

// Base frequencies of the sequences, on both strands when bothStrands.
std::array<double, 4> baseFrequencies(const CodeSequences &seqs, bool bothStrands);

// Log-likelihood ratio (natural log) of an alignment's site counts against
// the background frequencies.
double alignmentScore(const ColumnMatrix &counts, const std::array<double, 4> &background);

// Log-odds of each base in each column against the background, with one
// pseudo-site spread by the background.
ColumnMatrix logOdds(const ColumnMatrix &counts, const std::array<double, 4> &background);

// The optima of many alignments follow an extreme-value (Gumbel) law; its
// location and scale are fitted by their moments. log10 of the chance that
// an optimum reaches `score`; the fitted mean and deviation when asked.
double gumbelLog10p(const std::vector<double> &optima, double score, double *meanOut = nullptr,
                    double *sdOut = nullptr);

// The effort of the search in the shuffles.
struct NullSearch {
  int shuffles = 8;     // shuffled copies of the input, one optimum each
  int starts = 4;       // starts besides the motif itself: this many of the
                        // shuffle's best matches to it, and as many random
                        // windows
  int iterations = 12;  // realignments from each start at most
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
// shuffles draw from `seeds`.
MotifSignificance motifSignificance(const CodeSequences &seqs, bool bothStrands,
                                    const ColumnMatrix &counts, int sites,
                                    const NullSearch &search, seedWord &seeds);

// The best alignment of `sites` sites of the motif's width in seqs found by
// realigning from `start` (one site per sequence, the best-scoring sequences);
// its score. Exposed for tests.
double bestAlignmentFrom(const CodeSequences &seqs, bool bothStrands, const ColumnMatrix &start,
                         int sites, int iterations, const std::array<double, 4> &background);

// The effort of the seeded search for the strongest alignment.
struct SeededSearch {
  int candidates = 1000;  // random windows tried as starts
  int screening = 1;      // realignments that rank a start
  int climbed = 10;       // best-ranked starts realigned further
  int iterations = 12;    // realignments of each of those at most
  int shuffles = 20;      // shuffled copies its significance compares with
};

// One site of an alignment: a sequence, the 0-based forward-strand start of
// its leftmost base and its strand.
struct AlignedSite {
  int seq = 0, pos = 0;
  bool reverse = false;
};
struct SeededAlignment {
  double score = -INFINITY;  // log-likelihood ratio, -inf when none was found
  std::vector<AlignedSite> sites;
  ColumnMatrix counts;       // the base counts per column of the sites the search found
};

// The strongest alignment of `sites` sites of width w (one per sequence, the
// best-scoring sequences) that realigning from random windows finds.
SeededAlignment strongestAlignment(const CodeSequences &seqs, bool bothStrands, int w, int sites,
                                   const SeededSearch &search, seedWord &seeds);

// The best window of every sequence under the counts' log-odds.
std::vector<AlignedSite> bestSites(const CodeSequences &seqs, bool bothStrands,
                                   const ColumnMatrix &counts);

// log10 of the chance that the same search reaches `score` in a
// dinucleotide shuffle of seqs; the shuffles are spread over `threads`.
double strongestAlignmentLog10p(const CodeSequences &seqs, bool bothStrands, double score, int w,
                                int sites, const SeededSearch &search, seedWord &seeds,
                                int threads);
