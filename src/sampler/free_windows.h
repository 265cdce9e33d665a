// The window starts of a motif in a sequence that no other site of that
// sequence blocks, walked run by run: shared by the greedy site pick and the
// evidence, which both weigh only free windows; and the test of one window.
#pragma once

#include <algorithm>
#include <cmath>

#include "model/model.h"
#include "model/placement.h"

// Window starts of motif mot (width w) in sequence seq that fit in it and
// that no other site blocks: a window blocked by a site meets it or, with
// both strands, its mirror. The blocked starts of each other site form one interval, so the
// unblocked ones are walked run by run, looking at the other sites only at
// the ends of runs instead of at every position.
class unblockedRuns {
 public:
  unblockedRuns(const FASTA &X, const modelStruct &eModel, int mot, int seq)
      : X_(X), eModel_(eModel), mot_(mot), seq_(seq), w_(eModel.motifs[mot].w),
        limit_(X.length[seq] - eModel.motifs[mot].w + 1) {}

  // The next run [start, end) of unblocked starts at or after `from`;
  // false when none is left.
  bool next(int from, int &start, int &end) const {
    int i = from;
    for (bool moved = true; moved && i < limit_;) {
      moved = false;
      forEachBlock([&](int lo, int hi) {
        if (lo <= i && i <= hi) {
          i = hi + 1;
          moved = true;
        }
      });
    }
    if (i >= limit_) return false;
    int stop = limit_;
    forEachBlock([&](int lo, int) {
      if (lo > i) stop = std::min(stop, lo);
    });
    start = i;
    end = stop;
    return true;
  }

 private:
  // Calls f(lo, hi) with the closed interval of starts each other site
  // blocks, as pieceContainsNorOverlaps tests them.
  template <typename F>
  void forEachBlock(F f) const {
    const int *zRow = eModel_.z[seq_];
    for (int k = 0; k < eModel_.numOfMotifs; k++) {
      if (k == mot_ || zRow[k] == -1) continue;
      const int wk = eModel_.motifs[k].w;
      f(zRow[k] - w_ + 1, zRow[k] + wk - 1);
      if (X_.revFlag == 1) {
        const int mirror = reverseLocation(X_, seq_, zRow[k]);
        f(mirror - wk - w_ + 1, mirror - 1);
      }
    }
  }

  const FASTA &X_;
  const modelStruct &eModel_;
  int mot_, seq_, w_, limit_;
};

// Calls visit(start, ln ratio) for every usable window of motif mot in
// sequence seq that no other site blocks: the sum over its columns of
// logFreq[4j + b] (the motif's log column frequencies) less the log
// background of each position. The log form of the window weights, for
// where their plain products may underflow.
template <typename Visit>
void visitFreeWindowLogRatios(const FASTA &X, const modelStruct &eModel, int mot, int seq,
                              const double *logFreq, Visit visit) {
  const int w = eModel.motifs[mot].w;
  const unsigned char *codes = X.seq[seq].data();
  const double *back = X.back[seq].data();
  const usableRun *noN = X.noN[seq].data();
  const unblockedRuns runs(X, eModel, mot, seq);
  int start = 0, end = 0;
  for (int from = 0; runs.next(from, start, end); from = end)
    for (int i = start; i < end; i++) {
      if (noN[i] < w) continue;
      double lw = 0;
      for (int j = 0; j < w; j++) lw += logFreq[4 * j + codes[i + j]] - std::log(back[i + j]);
      visit(i, lw);
    }
}

// True when motif mot (at its width) could take a site at stored position pos
// of sequence seq: the window fits, holds no unknown base and meets no other
// motif's site there (nor its mirror).
inline bool windowIsFree(const FASTA &X, const modelStruct &eModel, int seq, int mot, int pos) {
  const int w = eModel.motifs[mot].w;
  if (pos < 0 || pos + w > X.length[seq] || X.noN[seq][pos] < w) return false;
  const unblockedRuns runs(X, eModel, mot, seq);
  int start = 0, end = 0;
  return runs.next(pos, start, end) && start == pos;
}
