// What the motif table says about each motif of a model: its significance
// against shuffled inputs, its informative core, the motifs similar to it
// and its best known match.
#pragma once

#include <string>
#include <vector>

#include "model/model.h"
#include "search/known_match.h"
#include "search/motif_collection.h"
#include "search/motif_core.h"
#include "search/significance.h"
#include "sequence/fasta.h"

struct structForAllConstants;

// One motif as the run reports it.
struct ReportedMotif {
  int number = 0;         // from 1, its slot in the model
  int sites = 0;
  ColumnMatrix counts;    // site counts per column
  std::string consensus;  // its consensus on its own strand
};

// The motifs of the model that have sites, in slot order, as pssm.txt
// prints them: numbered by slot from 1, the site counts whole (the model's
// counts less the pseudocount, without the drift of its sums).
std::vector<ReportedMotif> reportedMotifs(const modelStruct &eModel,
                                          const structForAllConstants &allCons);

// A motif's site counts per column as the significance test takes them: the
// model's counts less the pseudocount, not rounded.
ColumnMatrix siteCounts(const countStruct &motif, const structForAllConstants &allCons);

// A motif of the table that the seeded search found as well (number 0:
// none), and the log10 chance that search gave it against shuffles; its
// figure is combinedLog10p of that and its own (of each such search).
struct SearchedMotif {
  int number = 0;
  double log10p = 0;
};

// The findings on one motif.
struct MotifStatistics {
  MotifCore core;
  ColumnMatrix coreCounts;
  MotifSignificance significance;
  std::vector<int> similar;  // numbers of the motifs whose cores are similar
  std::vector<KnownMatch> matches;  // the best kKnownMatches, the best first; they point
                                    // into the table's collections
  bool lowComplexity = false;  // a repeat or a run (see search/low_complexity)
};

// The motifs, the findings on each (in the same order) and the collections
// searched for known matches. The matches point into the collections, so a
// table is moved, never copied.
struct MotifTable {
  std::vector<ReportedMotif> motifs;
  std::vector<MotifStatistics> rows;
  std::vector<MotifCollection> collections;
  bool keepLowComplexity = false;  // low-complexity motifs may be significant
  bool significance = false;       // the rows' significance was assessed

  MotifTable() = default;
  MotifTable(MotifTable &&) = default;
  MotifTable &operator=(MotifTable &&) = default;
  MotifTable(const MotifTable &) = delete;
  MotifTable &operator=(const MotifTable &) = delete;
};

// The table of the motifs in the input X: each motif's searches draw from
// words of their own (derived from the primary seed and its number), so the
// table is the same however they are spread over `threads` threads, and the
// same for the model's motifs as for the motifs its pssm.txt reports.
MotifTable assessMotifs(const FASTA &X, std::vector<ReportedMotif> motifs,
                        const structForAllConstants &allCons, const NullSearch &search,
                        std::vector<MotifCollection> collections, int threads,
                        const std::vector<SearchedMotif> &searched = {});
MotifTable assessMotifs(const FASTA &X, const modelStruct &eModel,
                        const structForAllConstants &allCons, const NullSearch &search,
                        std::vector<MotifCollection> collections, int threads,
                        const std::vector<SearchedMotif> &searched = {});

// The same table without the significance, the one costly column (a search
// in shuffles of the whole input per motif): cores, similar motifs and known
// matches, as a run directory that is not the analysis's best keeps them.
MotifTable describeMotifs(const modelStruct &eModel, const structForAllConstants &allCons,
                          std::vector<MotifCollection> collections);

// Whether the table calls its k-th motif significant: its figure among the
// table's motifs below kSignificanceLevel, and not of low complexity unless
// the table keeps those.
bool significantInTable(const MotifTable &table, std::size_t k);
