// The motif table of the best solution: for every motif of its pssm.txt the
// significance, the informative core, the similar motifs and the best known
// match, written as motifs.tsv beside it.
#pragma once

#include <string>
#include <vector>

#include "common/settings.h"
#include "report/motif_core.h"
#include "report/motif_db.h"
#include "report/significance.h"
#include "sequence/fasta.h"

// A motif is called significant below this expected number of motifs as
// strong in motif-free data.
inline constexpr double kSignificanceLevel = 0.05;

// One motif as pssm.txt reports it.
struct ReportedMotif {
  int number = 0;
  int sites = 0;
  ColumnMatrix counts;    // site counts per column
  std::string consensus;  // its consensus on its own strand
};

// The motifs of a pssm.txt file, in its order; an unreadable file gives none.
std::vector<ReportedMotif> readReportedMotifs(const std::string &pssmPath);

// The forward strand of every stored sequence.
CodeSequences forwardSequences(const FASTA &X);

// The expected number of motifs at least this strong among `tested` motifs
// of motif-free data, as a printable number ("3.2e-12", "0.41", "1e-400").
std::string formatExpected(double log10p, int tested);

// A motif of the table that a wider search found (number 0: none), and the
// log10 chance its search gave it against shuffles: its figure is the larger
// of that and its own.
struct SearchedMotif {
  int number = 0;
  double log10p = 0;
};

// Writes dir/motifs.tsv and dir/known_motifs.txt (the collections searched,
// one line each with its number of matrices) for the run directory dir, the
// motifs' searches spread over `threads` threads.
void writeMotifTable(const std::string &dir, const FASTA &X, const structForAllConstants &allCons,
                     const NullSearch &search, int threads, const SearchedMotif &searched = {});
