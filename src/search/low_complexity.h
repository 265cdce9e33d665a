// Motifs of low-complexity sequence: runs of one base, short tandem repeats
// ((CA)n, (CAG)n) and stretches of evenly mixed bases (A/T-rich runs).
//
// Such sequence is over-represented in real genomes against any shuffle, so
// a search finds it as readily as a binding site. Its sites read one short
// unit again and again, so the motif repeats itself with the unit's period d
// (1, 2 or 3 columns), in its letters and in its information:
// - the letter share: of the informative core's consensus letters (the most
//   frequent base of each column holding kLetterBits or more), the share
//   that equal the letter d columns before (ordinary sequence: about 0.3);
// - the information share: the share of the core's information (bits against
//   an even background) that is kept when its columns are averaged by their
//   place in the unit (all of them for d = 1, every other one for d = 2,
//   every third for d = 3). A binding site's columns differ, so averaging
//   loses most of it; a repeat's, or a run of evenly mixed A and T, keeps it.
// The repeat score is the mean of the two at the period where it is highest,
// each period judged on at least six pairs of columns d apart. Repeats score
// near 1, degenerate ones from about 0.6; of binding sites, the CA-rich
// ACACCCATACAT of Rap1 scores 0.55, the E-box CACGTG (too short to judge) 0,
// and 9 of 331 JASPAR matrices reach 0.6: (TA)n, (GGA)n and C-rich or
// GC-box binders (bench/low_complexity_bench.cpp). Repeats of longer units,
// such as (GGAA)n, are not recognised.
#pragma once

#include <vector>

#include "search/motif_core.h"

// A motif is of low complexity at this repeat score or above.
inline constexpr double kLowComplexityScore = 0.6;
// Pairs of columns a period is judged on at least.
inline constexpr int kLowComplexityPairs = 6;
// A column has a consensus letter from this information on (bits, as
// columnInformation gives them).
inline constexpr double kLetterBits = 0.25;

// The share of the consensus letters (most frequent base of each column of
// kLetterBits or more) of the matrix that equal the letter `period` columns
// before, over the pairs of columns that both have one; 0 with fewer than
// kLowComplexityPairs such pairs.
double letterRepeatShare(const ColumnMatrix &counts, int period);

// The share of the matrix's information (bits against an even background,
// counts or frequencies per column) that averaging its columns by their
// place in a unit of `period` columns keeps; 0 with fewer than
// kLowComplexityPairs pairs or no information.
double periodicShare(const ColumnMatrix &counts, int period);

// The repeat score of a matrix, all of its columns.
double repeatScore(const ColumnMatrix &counts);

// The period (1, 2 or 3) at which the matrix's repeat score is highest.
int repeatPeriod(const ColumnMatrix &counts);

// The run of repeated sequence a window [pos, pos + w) of a repeat motif lies
// in: the window stretched either way as long as each base equals the one
// `period` bases further in. First and one past the last position.
std::pair<int, int> repeatRun(const std::vector<unsigned char> &seq, int pos, int w, int period);

// True when the motif has an informative core (see motif_core) and its
// repeat score reaches kLowComplexityScore; a matrix without a column of
// kCoreBits is no motif and never of low complexity.
bool lowComplexityMotif(const ColumnMatrix &counts);

// True when a word of base codes repeats a unit of one to three letters, at
// most one letter in five apart (AAAAAT, CACACA, CAGCAG): too short for the
// repeat score, it is judged by its letters alone.
bool lowComplexityWord(const std::vector<unsigned char> &word);
