// The fast window weights (--fast-weights) over a store and a motif: the
// site draw's weights and the sum of window likelihood ratios, both from the
// integer log-odds kernels (sampler/log_odds_kernels.h), and the plain sum
// in double precision that the fast one falls back on.
#pragma once

#include <cstdint>
#include <vector>

#include "model/model.h"
#include "sampler/log_odds_kernels.h"
#include "sequence/fasta.h"

struct runWorkspace;

// The scratch of the fast weights, owned by the run's workspace and sized
// once (fit), so that a sweep allocates nothing.
struct fastWeightScratch {
  std::vector<double> log2Freq;  // [4j + b]: log2 of column j's frequency of base b
  // A motif quantised, with the counts it was quantised from, one entry per
  // motif slot and a last one for callers without a slot: a motif whose
  // counts have not changed since its last call (an empty one above all)
  // reuses its tables instead of taking 4w logarithms and roundings again.
  struct quantisedMotif {
    std::vector<double> counts;  // [b w + j] as last quantised
    int w = 0;
    double total = 0, pseudo = -1;
    bool usable = false;  // the counts could be quantised
    logOddsMotif tables;
    std::vector<std::int32_t> pairTables, columnTables;
  };
  std::vector<quantisedMotif> motifs;
  std::vector<float> ratios;  // pass one's log2 ratios, one per window
  // The pair codes of the sequence last weighed.
  std::vector<std::int32_t> pairCodes;
  const unsigned char *pairCodesOf = nullptr;
  int pairCodesLength = 0;
  // The windows' -log2 backgrounds of the sequence the moves are on, one
  // entry per width (the moves weigh every motif of a sequence in turn, and
  // motifs share few widths), as many entries as hold about 2^18 floats.
  struct windowLogs {
    const double *sums = nullptr;  // the sequence's running sums of log2 background
    int w = 0, length = 0;
    std::vector<float> logs;
  };
  std::vector<windowLogs> backLogs = std::vector<windowLogs>(8);
  int nextBackLogs = 0;
  // How many of those entries a sequence of that length uses.
  int backLogSlots(int length) const;
  // log2(pseudo + k) for k = 0 .. countLogs.size() - 1: the logarithms of
  // every count a motif column can hold, so that a call takes none.
  std::vector<double> countLogs;
  double countLogsPseudo = -1;

  // Grows the arrays to `positions` stored positions, motifs up to maxW wide,
  // columns of up to `sequences` sites and `slots` motif slots.
  void fit(int positions, int maxW, int sequences, int slots);
  int fittedPositions = 0, fittedW = 0, fittedSequences = -1, fittedSlots = -1;
};

// A closed interval [lo, hi] of window starts to leave out.
struct startInterval {
  int lo, hi;
};

// The site draw's weights with the fast weights, in the contract of
// siteWeights (sampler/site_moves.h): weights[0 .. n-1] for the stored
// positions, weights[n] for no site, on one scale that keeps them at most
// 1, and their sum in `sum`. The motif's counts are pseudo + whole numbers
// of sites. False, with nothing written, where the fast weights do not
// apply (a count that is not positive, a zero prior of presence, an
// unbounded no-site weight, a sequence without log background sums, columns
// that spread too far): the caller then weighs in double precision.
bool fastSiteWeights(const FASTA &X, const modelStruct &eModel, int mot, int seq, double probY,
                     double probN, double pseudo, double *weights, runWorkspace &run,
                     double &sum);

// ln of the sum, over the windows of sequence seq that hold no N (both
// strands as stored) and start in none of the `blocked` intervals, of the
// window's likelihood ratio P_motif / P_back, P_motif from the motif's
// frequencies counts / total (counts pseudo + whole numbers of sites);
// -infinity when no window is left. Falls back on logWindowRatioSumPlain
// where the fast weights do not apply.
// slot, when given, is the motif's slot: its quantised tables are then kept
// with those of the site draw for that slot.
double logWindowRatioSum(const FASTA &X, int seq, const countStruct &motif, double pseudo,
                         runWorkspace &run, const startInterval *blocked = nullptr,
                         int blockedCount = 0, int slot = -1);

// The same in double precision, each window's ratio in logarithms and the
// sum centred on the largest: the reference of the fast one.
double logWindowRatioSumPlain(const FASTA &X, int seq, const countStruct &motif,
                              const startInterval *blocked = nullptr, int blockedCount = 0);
