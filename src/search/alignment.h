// The realigning search for strong ungapped alignments: one site per
// sequence, the best-scoring sequences, their log-likelihood ratio against
// the base frequencies; realigned from a start until the sites repeat.
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "common/random.h"
#include "search/motif_core.h"
#include "sequence/fasta.h"

// Sequences as base codes (0..3, 4 for an unknown base), forward strand only.
using CodeSequences = std::vector<std::vector<unsigned char>>;

// The forward strand of every stored sequence.
CodeSequences forwardSequences(const FASTA &X);

// Evenly spaced sequences of `all` holding at most `budget` bases, at least
// two; all of them when they hold no more.
CodeSequences evenlySpacedSequences(const CodeSequences &all, double budget);

// Base frequencies of the sequences, on both strands when bothStrands.
std::array<double, 4> baseFrequencies(const CodeSequences &seqs, bool bothStrands);

// One window: its score, its sequence, the 0-based forward start of its
// leftmost base and its strand.
struct ScoredWindow {
  double score = 0;
  int seq = 0, pos = 0;
  bool reverse = false;
};

// The base counts per column of the windows of width w (the reverse strand
// read as its complement, right to left).
ColumnMatrix countWindows(const CodeSequences &seqs, const std::vector<ScoredWindow> &windows,
                          int w);

// Log-odds of each base in each column against the background, with one
// pseudo-site spread by the background.
ColumnMatrix logOdds(const ColumnMatrix &counts, const std::array<double, 4> &background);

// Log-likelihood ratio (natural log) of an alignment's site counts against
// the background frequencies.
double alignmentScore(const ColumnMatrix &counts, const std::array<double, 4> &background);

// The best alignment of `sites` sites of the motif's width in seqs found by
// realigning from `start` (one site per sequence, the best-scoring
// sequences); its score, -inf when fewer sequences than sites hold a window.
double bestAlignmentFrom(const CodeSequences &seqs, bool bothStrands, const ColumnMatrix &start,
                         int sites, int iterations, const std::array<double, 4> &background);

// The alignments the realignments from several starts passed through, for
// one set of sequences, width, site count, iteration bound and background.
// A realignment's next alignment follows from its current one alone, so one
// that reaches an alignment met before, with that many iterations left at
// most, would go the same way as the one that met it: its best score is
// known without the scans.
class RealignPaths {
 public:
  using Alignment = std::vector<std::array<int, 3>>;  // (sequence, start, reverse), sorted
  // The path and iteration where `alignment` was met, or false.
  bool find(const Alignment &alignment, int &path, int &iteration) const;
  // Starts a path and returns its number.
  int start();
  // Adds an iteration's alignment and score to path `path`.
  void add(int path, const Alignment &alignment, double score);
  // Marks path `path` as joining path `other` at its iteration `at`.
  void join(int path, int other, int at) {
    paths_[path].joined = other;
    paths_[path].joinedAt = at;
  }
  // How many paths joined one met before.
  int joins() const;
  // Marks path `path` as ended by its alignment repeating.
  void settle(int path) { paths_[path].settled = true; }
  // The best score path `path` met over the `ahead` iterations after
  // `iteration`, or false when it was not followed that far.
  bool bestAhead(int path, int iteration, int ahead, double &best) const;

 private:
  struct Path {
    std::vector<double> scores;  // per iteration
    bool settled = false;
    // Where it joined a path met before: its last iteration is that path's
    // iteration `joinedAt`.
    int joined = -1, joinedAt = 0;
  };
  std::vector<Path> paths_;
  std::map<Alignment, std::pair<int, int>> met_;
};

// bestAlignmentFrom, sharing the paths of the realignments made before on the
// same sequences and settings: the same score, fewer scans.
double bestAlignmentFrom(const CodeSequences &seqs, bool bothStrands, const ColumnMatrix &start,
                         int sites, int iterations, const std::array<double, 4> &background,
                         RealignPaths &paths);

// A start from one window: its bases carry most of the weight of each column.
ColumnMatrix windowStart(const std::vector<unsigned char> &s, int pos, int w, int sites);

// A random window of w known bases: its start, its sequence in `seq`; -1
// when the drawn sequence is shorter than w or the window holds an unknown
// base.
int randomWindow(const CodeSequences &seqs, int w, seedWord &seeds, int &seq);

// Starts from the `count` best matches of the counts' log-odds in seqs (the
// best window of each sequence, highest first), each as windowStart makes it
// from the match read on its own strand.
std::vector<ColumnMatrix> bestMatchStarts(const CodeSequences &seqs, bool bothStrands,
                                          const ColumnMatrix &counts,
                                          const std::array<double, 4> &background, int count,
                                          int sites);

// The effort of the seeded search for the strongest alignment.
struct SeededSearch {
  int candidates = 1000;  // random windows tried as starts
  int screening = 1;      // realignments that rank a start
  int climbed = 10;       // best-ranked starts realigned further
  int iterations = 12;    // realignments of each of those at most
  int shuffles = 20;      // shuffled copies its significance compares with
};

// One site of an alignment: a sequence, the 0-based forward-strand start of
// its leftmost base and its strand.
struct AlignedSite {
  int seq = 0, pos = 0;
  bool reverse = false;
};
struct SeededAlignment {
  double score = -INFINITY;  // log-likelihood ratio, -inf when none was found
  std::vector<AlignedSite> sites;
  ColumnMatrix counts;       // the base counts per column of the sites the search found
};

// The strongest alignment of `sites` sites of width w (one per sequence, the
// best-scoring sequences) that realigning from random windows finds.
SeededAlignment strongestAlignment(const CodeSequences &seqs, bool bothStrands, int w, int sites,
                                   const SeededSearch &search, seedWord &seeds);

// The best window of every sequence under the counts' log-odds.
std::vector<AlignedSite> bestSites(const CodeSequences &seqs, bool bothStrands,
                                   const ColumnMatrix &counts);
