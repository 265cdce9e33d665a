// Sequences prepared for many scans under log-odds tables: the best window of
// every sequence on either strand, read four bases at a time, and masking.
//
// A motif search scans the same sequences under thousands of tables. Each
// position keeps the code of the four bases from it on, so a window of w
// columns costs ceil(w / 4) lookups in tables that hold, for every 4-base
// code, the sum of four columns' log-odds, for both strands at once. The
// sums are in single precision (a search needs the order of windows, and
// scores to within 1e-5).
#pragma once

#include <cstdint>
#include <vector>

#include "search/alignment.h"

class ScanSequences {
 public:
  ScanSequences() = default;
  explicit ScanSequences(CodeSequences seqs);

  const CodeSequences &codes() const { return codes_; }
  int size() const { return static_cast<int>(codes_.size()); }
  long long bases() const;

  // Bases from pos on that are known (capped at 255): a window of w starts
  // at pos when this is at least w.
  int knownFrom(int seq, int pos) const { return known_[seq][pos]; }

  // Marks bases [pos, pos + w) of a sequence unknown: no window meets them
  // any more.
  void mask(int seq, int pos, int w);

  // The best window of every sequence holding one (either strand when
  // bothStrands) under a table of log-odds per column and base, in
  // sequence order; of equal scores the leftmost, the forward strand first.
  std::vector<ScoredWindow> bestWindows(const ColumnMatrix &table, bool bothStrands) const;

  // Every window scoring at least `threshold` under the table.
  std::vector<ScoredWindow> windowsAbove(const ColumnMatrix &table, bool bothStrands,
                                         double threshold) const;

  // The base counts per column of the windows (the reverse strand read as
  // its complement, right to left).
  ColumnMatrix countWindows(const std::vector<ScoredWindow> &windows, int w) const;

 private:
  void prepare(int seq);

  CodeSequences codes_;
  std::vector<std::vector<std::uint8_t>> quads_;  // 4-base code at each position
  std::vector<std::vector<std::uint8_t>> known_;
};
