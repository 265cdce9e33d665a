// A motif's informative core and the similarity of two motifs: column
// information against a uniform background, the widest informative run of
// columns, and the best column alignment of two matrices on either strand.
#pragma once

#include <array>
#include <vector>

// Per column the counts (or frequencies) of A, C, G and T, left to right.
using ColumnMatrix = std::vector<std::array<double, 4>>;

// Columns that hold at least this many bits bound the core.
inline constexpr double kCoreBits = 0.5;

// Cores are similar at this mean column correlation over at least
// kSimilarOverlap aligned columns.
inline constexpr double kSimilarCorrelation = 0.9;
inline constexpr int kSimilarOverlap = 6;

// Information of one column of site counts in bits: 2 minus its entropy,
// less the small-sample correction 3 / (2 ln 2 n) for n sites; never below 0.
double columnInformation(const std::array<double, 4> &counts);

// The core: columns first .. last (0-based, inclusive) from the first to the
// last column of at least kCoreBits, and the information of those columns.
// A matrix without such a column keeps all its columns.
struct MotifCore {
  int first = 0;
  int last = -1;
  double bits = 0;
};
MotifCore informativeCore(const ColumnMatrix &counts);

// Columns first .. last of a matrix.
ColumnMatrix coreColumns(const ColumnMatrix &counts, const MotifCore &core);

// The other strand: columns right to left, each base in its complement's place.
ColumnMatrix reverseComplement(const ColumnMatrix &counts);

// The best alignment of b against a: b's first column at column `offset` of
// a (negative when b starts before a), on b's own strand or its reverse
// complement, over at least minOverlap shared columns; `correlation` is the
// mean Pearson correlation of the shared columns' base frequencies. No
// alignment of minOverlap columns leaves overlap 0 and correlation -1.
struct MotifAlignment {
  double correlation = -1;
  int offset = 0;
  bool reverse = false;
  int overlap = 0;
};
MotifAlignment alignMotifs(const ColumnMatrix &a, const ColumnMatrix &b, int minOverlap);

// A matrix prepared for many alignments: per column its base frequencies less
// 1/4, scaled to length 1 (a flat column all 0), so that the Pearson
// correlation of two columns is the dot product of their profiles.
using ColumnProfile = std::vector<std::array<double, 4>>;
ColumnProfile columnProfile(const ColumnMatrix &counts);

// alignMotifs on prepared matrices: bForward is b's profile, bReverse that of
// its reverse complement. By default the alignment of the highest mean
// correlation is taken; with byTotal, that of the highest sum of column
// correlations, which counts a long close alignment above a short one.
MotifAlignment alignProfiles(const ColumnProfile &a, const ColumnProfile &bForward,
                             const ColumnProfile &bReverse, int minOverlap, bool byTotal = false);

// True when two cores align with kSimilarCorrelation over kSimilarOverlap
// columns or more.
bool similarCores(const ColumnMatrix &a, const ColumnMatrix &b);
