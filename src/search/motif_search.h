// The strongest alignments that a seeded search finds in one set of
// sequences, at several widths and site counts: seeds from over-represented
// words and from random windows, each ranked by one scan, the best climbed by
// realignment.
//
// The same search runs on the input and on its dinucleotide shuffles, so the
// optima of the shuffles say how strong an alignment of each width and site
// count gets by chance. An alignment holds at most one site per sequence, the
// `sites` best-scoring windows of the sequences under its own log-odds.
#pragma once

#include <array>
#include <vector>

#include "common/random.h"
#include "search/alignment.h"
#include "search/window_scan.h"

// The effort of the search at one width.
struct MotifSearchPlan {
  int half = 3;           // over-represented patterns: two words this long,
  int maxGap = 14;        // at most this many bases apart
  int patternSeeds = 24;  // the most over-represented patterns, each a seed
  int windowSeeds = 200;  // random windows, each a seed
  int climbed = 3;        // seeds climbed per site count: the best-ranked
  int iterations = 10;    // realignments of a climbed seed at most
};

// A pattern of the sequences as base codes, 4 for a base left open.
using Word = std::vector<unsigned char>;

// The `count` patterns whose presence in the sequences (either strand, a
// pattern and its reverse complement as one) most exceeds what their
// dinucleotide make-up predicts. A pattern is two words of `half` bases,
// 0 to maxGap open bases apart: a word of 2 half bases, or a dyad such as
// the halves of a palindromic site. Patterns of low complexity (see
// lowComplexityWord) are left out. The strongest first.
std::vector<Word> overRepresentedPatterns(const ScanSequences &seqs, int half, int maxGap,
                                          int count);

// The strongest alignment of w columns for every site count of `siteCounts`
// (in its order), from the given patterns and plan.windowSeeds random windows
// drawn from `seeds`. An alignment that could not be made (fewer sequences
// with a window than sites) has score -inf and no sites.
std::vector<SeededAlignment> strongestAlignments(const ScanSequences &seqs, bool bothStrands,
                                                 const std::array<double, 4> &background, int w,
                                                 const std::vector<int> &siteCounts,
                                                 const std::vector<Word> &words,
                                                 const MotifSearchPlan &plan, seedWord &seeds);

// The strongest alignment of `sites` sites met while realigning from the
// counts (plan.iterations rounds at most); score -inf when none was made.
SeededAlignment realignFrom(const ScanSequences &seqs, bool bothStrands,
                            const std::array<double, 4> &background, const ColumnMatrix &counts,
                            int sites, int iterations);
