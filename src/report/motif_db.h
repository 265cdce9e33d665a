// Collections of known motif matrices: reading JASPAR and MEME files, and the
// best match of a motif among them.
#pragma once

#include <string>
#include <vector>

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

// The best known match of a core: the highest mean column correlation over
// at least min(kSimilarOverlap, the known matrix's width) columns; a core
// narrower than that matches nothing. `motif` is null when nothing matched.
struct KnownMatch {
  const KnownMotif *motif = nullptr;
  MotifAlignment alignment;
};
KnownMatch bestKnownMatch(const ColumnMatrix &core, const std::vector<MotifCollection> &dbs);
