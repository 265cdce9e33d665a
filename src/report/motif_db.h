// Collections of known motif matrices: reading JASPAR and MEME files, and the
// best match of a motif among them.
#pragma once

#include <string>
#include <vector>

#include "common/random.h"
#include "report/motif_core.h"

// One matrix of a collection.
struct KnownMotif {
  std::string name;    // identifier and name as the collection gives them
  ColumnMatrix counts; // counts or frequencies per column
};

// The matrices read from one file.
struct MotifCollection {
  std::string path;
  std::vector<KnownMotif> motifs;
};

// Reads a JASPAR file (">ID name" then four rows A, C, G, T, with or without
// "A [ ... ]") or a MEME text file (its "letter-probability matrix" blocks).
// A file that cannot be read or holds no matrix gives an empty collection.
MotifCollection readMotifCollection(const std::string &path);

// The collections searched: the file named by CISPROG_MOTIF_DB when set, then
// the JASPAR collections of the Debian package r-bioc-pwmenrich where
// installed (or in the directory CISPROG_JASPAR_DIR names). Collections that
// are missing or empty are left out.
std::vector<MotifCollection> installedCollections();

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
