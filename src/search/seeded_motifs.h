// The analysis's seeded motifs: every motif that a search at several widths
// and shares of the sequences finds, one after another with the sites of the
// ones before masked, as long as each stands out of what the same search
// finds in dinucleotide shuffles of the input.
//
// A site count fixed at one per sequence finds a motif that most sequences
// carry, and none that a third of them do; one width finds neither a motif
// much narrower (its columns drown in chance ones) nor one wider. So the
// search aligns 8, 12, 16 and 20 columns, each at a site in every sequence,
// in a half, a quarter and an eighth of them, and judges each alignment by
// its chance among the shuffles' optima of its own width and share; that
// chance, times the alignments compared, must stay below kSeededMotifLevel.
// The shuffles are searched once: the motif's sites are masked and the
// search goes on, judged against the same shuffles (a masked input holds
// fewer and weaker chance alignments, so the test only gets stricter), until
// an alignment falls short. Each motif's width is that of its informative
// core.
#pragma once

#include <vector>

#include "search/seeded_search.h"

// The shares of the sequences that an alignment's sites are drawn from, and
// the fewest sites an alignment has.
inline constexpr double kSeededShares[] = {1.0, 0.5, 0.25, 0.125};
inline constexpr int kSeededFewestSites = 5;

// The widths aligned (within -w and -W), narrowest first. Of the widths
// whose best alignment is at most this many times likelier by chance than
// the best of all, the narrowest is taken.
inline constexpr int kSeededWidths[] = {8, 12, 16, 20};
inline constexpr double kSeededWidthSlack = 10;

// Shuffles of the input that every alignment is compared with.
inline constexpr int kSeededShuffles = 12;

// The search reads evenly spaced sequences holding at most this many bases,
// longer sequences cut into pieces of about kSeededPieceBases.
inline constexpr long long kSeededMotifsBases = 120000;
inline constexpr long long kSeededPieceBases = 500;

// Random windows start the search, as many as scan this many bases in all
// (a large input has enough of a motif's sites for its over-represented
// patterns to seed it), at most the plan's and --seeded-starts.
inline constexpr double kSeededWindowBases = 2.4e6;

// Rounds of the search at most (and no more motifs than -m): motifs of low
// complexity are masked and returned too, but count apart.
inline constexpr int kSeededMotifsMost = 10;
inline constexpr int kSeededLowComplexityMost = 4;

// The seeded motifs of the analysis in the order found, each with its sites
// in the input (the best window of every sequence at a score where the
// input's pieces outnumber the shuffles' ones reaching it), its core's width
// and the chance the search gave it (already times the alignments compared);
// motifs of low complexity marked. None when allCons.seededStarts is 0 or the
// input holds fewer than two sequences.
std::vector<seededMotif> findSeededMotifs(const FASTA &X, const structForAllConstants &allCons);
