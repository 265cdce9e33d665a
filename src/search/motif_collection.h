// Collections of known motif matrices: JASPAR and MEME text files, and the
// collections installed on this system. They are what the known-match search
// compares a motif with.
#pragma once

#include <string>
#include <vector>

#include "search/motif_core.h"

// One matrix of a collection.
struct KnownMotif {
  std::string name;    // identifier and name as the collection gives them
  ColumnMatrix counts; // counts or frequencies per column
};

// A known matrix's identifier and name, as its collection gives them in one
// line ("MA0004.1 Arnt"): the first word, and the rest (the identifier again
// when there is no rest).
struct MatrixLabel {
  std::string id, name;
};
MatrixLabel matrixLabel(const KnownMotif &motif);

// The matrices read from one file.
struct MotifCollection {
  std::string path;
  std::vector<KnownMotif> motifs;
  // Empty, or what is wrong with the file, to follow its name in a message
  // ("is not readable: ...", "has a malformed matrix, ..."): the first
  // matrix that cannot be used, or why none could be read.
  std::string problem;
};

// Reads a JASPAR file (">ID name" then four rows A, C, G, T, with or without
// "A [ ... ]") or a MEME text file (its "letter-probability matrix" blocks),
// keeping the sound matrices. The read is bounded (size, line length) and
// stops at a NUL byte; a file that cannot be read or holds no matrix gives
// an empty collection with its problem.
MotifCollection readMotifCollection(const std::string &path);

// Start-up's check of the collection CISPROG_MOTIF_DB names, when set: a
// file that cannot be read, is no collection or holds a malformed matrix is
// a fatal stop that says so.
void checkUserCollection();

// The collections searched: the file named by CISPROG_MOTIF_DB when set, then
// the JASPAR collections of the Debian package r-bioc-pwmenrich where
// installed (or in the directory CISPROG_JASPAR_DIR names). Collections that
// are missing or empty are left out.
std::vector<MotifCollection> installedCollections();

// The collection of dbs that holds `motif`, or null.
const MotifCollection *collectionOf(const std::vector<MotifCollection> &dbs,
                                    const KnownMotif *motif);
