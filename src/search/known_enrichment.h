// Known-motif enrichment: which matrices of the known collections have a site
// in more of the input's sequences than in dinucleotide shuffles of them.
//
// Why this is honest: each sequence is compared with its own shuffles (the
// same length, dinucleotide counts and unknown bases), which hold no motif.
// When the input holds none either, the sequence and its shuffles are
// exchangeable: of its k + 1 versions that carry a site, the input's is any
// one with the same chance. So the number of input sequences that carry a
// site is a sum of independent draws, one per sequence, each with the chance
// its carrying versions give it, and its tail is computed exactly from them
// (a permutation test within each sequence), whatever the lengths and
// compositions. The threshold of each matrix is fixed beforehand, by the
// chance of a random window under the input's base composition, so nothing
// is tuned on the data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/random.h"
#include "search/alignment.h"
#include "search/motif_collection.h"
#include "sequence/fasta.h"

struct structForAllConstants;

// The effort and the threshold of the scan.
struct EnrichmentScan {
  int shuffles = 4;             // dinucleotide shuffles of every sequence
  double windowChance = 1e-4;   // a matrix's threshold is the log-odds score
                                // that a window of independent bases of the
                                // input's composition reaches with this chance
};

// A matrix is called enriched below this q-value.
inline constexpr double kEnrichedLevel = 0.05;

// One matrix's enrichment.
struct KnownEnrichment {
  const KnownMotif *motif = nullptr;  // points into its collection
  const MotifCollection *collection = nullptr;
  double threshold = 0;       // natural-log log-odds against the input's
                              // base composition that a site must reach
  int inputCarriers = 0;      // input sequences with a site
  int shuffledCarriers = 0;   // shuffled sequences with a site
  int inputSequences = 0, shuffledSequences = 0;
  double log10p = 0;          // of so many input carriers or more by chance
  double log10q = 0;          // Benjamini-Hochberg over the matrices scanned
  double log10e = 0;          // the chance times the matrices scanned
};

// Every matrix of the collections, most enriched first (of equal chances, the
// one with more input carriers, then collection order). Matrices of no
// column are left out. The shuffles draw from `seeds`; the scan is spread
// over `threads` threads and gives the same table on any number of them.
std::vector<KnownEnrichment> knownEnrichment(CodeSequences seqs, bool bothStrands,
                                             const std::vector<MotifCollection> &collections,
                                             const EnrichmentScan &scan, seedWord &seeds,
                                             int threads);

// The analysis's enrichment table: the collections and every matrix's
// enrichment, which points into them (so a table is moved, never copied).
struct EnrichmentTable {
  std::vector<MotifCollection> collections;
  std::vector<KnownEnrichment> rows;

  EnrichmentTable() = default;
  EnrichmentTable(EnrichmentTable &&) = default;
  EnrichmentTable &operator=(EnrichmentTable &&) = default;
  EnrichmentTable(const EnrichmentTable &) = delete;
  EnrichmentTable &operator=(const EnrichmentTable &) = delete;
};

// The enrichment of the installed collections in the input X (on the
// strands the settings search), on the -n threads; its shuffles draw from
// words of their own derived from the primary seed, so every run and every
// part of an analysis has the same table.
EnrichmentTable assessEnrichment(const FASTA &X, const structForAllConstants &allCons);

// The parts that the tests check on their own.

// log10 of the chance that independent draws, draw i a success with chance
// chances[i], give at least `observed` successes.
double log10UpperTail(const std::vector<double> &chances, int observed);

// Benjamini-Hochberg q-values (log10) of log10 p-values, in their order.
std::vector<double> log10QValues(const std::vector<double> &log10p);

// A known matrix as integer log-odds per column and base (scaled by
// kEnrichmentScale, against `background`), on both strands, with the
// threshold for `chance`.
inline constexpr double kEnrichmentScale = 20;  // score units per nat
struct ScoredMatrix {
  using Column = std::array<int, 5>;  // by base code; code 4 (unknown) never scores
  struct Strand {
    std::vector<Column> columns;
    std::vector<int> order;  // the columns in the order the scan adds them
    std::vector<int> bound;  // bound[j]: the most columns order[j..] can add
    // A filter on kBlock columns from blockAt (all columns when fewer): by
    // the block's bases packed two bits each, the most the window can score.
    int blockAt = 0, blockWidth = 0;
    std::vector<int> blockBound;
  };
  Strand forward, reverse;   // reverse: the reverse complement, read forward
  int threshold = 0;
};
ScoredMatrix scoredMatrix(const ColumnMatrix &counts, const std::array<double, 4> &background,
                          double chance);

// The filter reads, at every window, the bases of its block (at most kBlock
// neighbouring columns) packed two bits each, the last lowest (unknown bases
// read as A: the filter only bounds, the codes decide); the scan packs them
// as it goes.
inline constexpr int kBlock = 6;

// True when the codes hold a window that scores at least the threshold (on
// either strand when bothStrands).
bool carriesSite(const std::vector<unsigned char> &codes, const ScoredMatrix &m,
                 bool bothStrands);
