// The best known match of a motif's core among collections of known
// matrices, and its E-value against random cores of the same columns.
#pragma once

#include <vector>

#include "common/random.h"
#include "search/motif_collection.h"
#include "search/motif_core.h"

// A known matrix prepared for alignment, on both strands; it points into its
// collection, which must outlive it.
struct PreparedKnown {
  const KnownMotif *motif = nullptr;
  ColumnProfile forward, reverse;
  int minOverlap = 0;  // min(kSimilarOverlap, its width): a short core would
                       // match some column run of nearly any matrix
};
std::vector<PreparedKnown> prepareKnown(const std::vector<MotifCollection> &dbs);

// Random cores drawn for a match's E-value.
inline constexpr int kMatchShuffles = 100;

// The best known match of a core, over at least minOverlap columns (a core
// narrower than that matches nothing); `motif` is null when nothing matched.
//
// A mean column correlation over a few columns is often high by chance (an
// AT-rich core matches an AT-rich matrix whatever its order), and a
// collection of hundreds of matrices offers many chances. So each matrix is
// aligned by the highest sum of column correlations (a long close alignment
// counts above a short one), and that score is judged against its scores
// with `shuffles` random cores of the same columns (the core's columns in
// random order: the same width, composition and information). Standardised
// per matrix, the random cores' scores of all matrices are pooled (the core's
// own among them, as one more order of its columns), and a score's chance is
// the pool's share at least as high, beyond the pool's top hundredth an
// exponential tail fitted to it; never less than the share of the matrix's own
// shuffles that reached it. The best match is the one least likely by chance
// (of equal chances, the higher mean correlation), and its E-value is that
// chance times the number of matrices compared: the expected number of known
// matrices that would match a random core as well. The shuffles draw from
// `seeds`; at least two are needed.
struct KnownMatch {
  const KnownMotif *motif = nullptr;
  MotifAlignment alignment;
  double log10Evalue = 0;
};
KnownMatch bestKnownMatch(const ColumnMatrix &core, const std::vector<PreparedKnown> &known,
                          int shuffles, seedWord &seeds);

// The matches a motif's card shows.
inline constexpr int kKnownMatches = 3;

// The `count` matches least likely by chance, the best first, as
// bestKnownMatch ranks them (each the best of the matrices not yet taken),
// each with its own E-value; fewer when fewer matrices match.
std::vector<KnownMatch> bestKnownMatches(const ColumnMatrix &core,
                                         const std::vector<PreparedKnown> &known, int shuffles,
                                         seedWord &seeds, int count);
