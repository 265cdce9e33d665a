// The model record of one run and its count bookkeeping.
#pragma once

#include "common/matrix.h"
#include "sequence/fasta.h"

#include <vector>

struct structForAllConstants;

// One motif: its width and column counts.
struct countStruct {
  int w = 0;                 // current width
  Matrix<double> counts;     // 4 x maxW: pseudo + sites with base b in column j
  double total = 0;          // 4*pseudo + number of sites
};

// The whole state of one run: sites, programs and every count the score
// needs, kept current by the moves.
struct modelStruct {
  int numOfSequences = 0;
  int numOfRegProgs = 0;
  int numOfMotifs = 0;
  int minW = 0;
  int maxW = 0;
  Matrix<int> z;              // site start of motif k in sequence i, or -1
  Matrix<double> zDenom;      // background of the site's window, 0 when absent
  double totDenom = 0;        // sum of ln zDenom over present sites
  std::vector<int> I;         // program of each sequence
  std::vector<countStruct> motifs;
  std::vector<int> totMotifs; // motifs present in each sequence
  Matrix<double> VAcounts;    // pseudoA + sequences of program p without motif k
  Matrix<double> VPcounts;    // pseudoP + sequences of program p with motif k
  std::vector<double> gammaCounts;  // pseudoGamma + sequences of program p
  std::vector<double> partZ;  // log score term of each motif
};

// True when the motif has no site: |total - 4*pseudo| < kTolerance.
bool isEmptyMotif(const countStruct &motif, const structForAllConstants &allCons);

// The number of sites of a motif, rounded: totals built from fractional
// pseudocounts by repeated +1 and -1 sit an ulp or so off the exact count.
int motifSites(const countStruct &motif, const structForAllConstants &allCons);

// True when program p has no sequence: |gammaCounts[p] - pseudoGamma| <
// kTolerance.
bool isEmptyProgram(const modelStruct &eModel, int p, const structForAllConstants &allCons);

// The presence count of program p that agrees with sequence seq on motif k:
// VPcounts when seq carries a site of k, VAcounts when it lacks one.
double &stateCount(modelStruct &eModel, int seq, int p, int k);

// The presence counts of program p after one of its sequences gained a site
// of motif mot (VP up, VA down) or lost one (VA up, VP down).
void siteGained(modelStruct &eModel, int p, int mot);
void siteLost(modelStruct &eModel, int p, int mot);

// Program membership of one sequence with its gammaCounts, VAcounts and
// VPcounts: leaveProgram takes seq out of program p, joinProgram puts it into
// p (and sets I[seq]), moveToProgram does both from its current program.
void leaveProgram(modelStruct &eModel, int seq, int p);
void joinProgram(modelStruct &eModel, int seq, int p);
void moveToProgram(modelStruct &eModel, int seq, int p);

// Takes the site of motif mot out of sequence seq's record: its start, its
// window background (and that term of totDenom) and its place in totMotifs.
// The motif's counts and the presence counts are the caller's.
void clearSite(modelStruct &eModel, int seq, int mot);

// A model of the given dimensions with every value zero and every motif of
// width initw; the 2^m check of the null model included.
modelStruct allocateModel(int numOfSequences, const structForAllConstants &allCons);

// A model with no site and every sequence in program 0, every count at its
// pseudocount.
modelStruct initializeNullModel(const FASTA &X, const structForAllConstants &allCons);
// Recount from the sites: every motif's counts, total and partZ
// (computeCounts), one motif's (computeCountsMotif), partZ alone from the
// stored counts (computePartZ), the presence counts from z and I
// (computeVAVP).
void computeCounts(const FASTA &X, modelStruct &eModel, const structForAllConstants &allCons);
void computeCountsMotif(const FASTA &X, modelStruct &eModel, int mot,
                        const structForAllConstants &allCons);
void computePartZ(modelStruct &eModel, int mot, const structForAllConstants &allCons);
void computeVAVP(modelStruct &eModel, const structForAllConstants &allCons);
// Adds (removes) the site at z[seq][mot] to (from) the motif's counts, total
// and partZ; z, zDenom, totDenom, totMotifs and presence are the caller's.
void addMotifCounts(const FASTA &X, modelStruct &eModel, int mot, int seq,
                    const structForAllConstants &allCons);
void removeMotifCounts(const FASTA &X, modelStruct &eModel, int mot, int seq,
                       const structForAllConstants &allCons);

// A new model equal to `from`.
modelStruct makeACopyOfModel(const modelStruct &from);
// Overwrites `to` (same dimensions) with `from` without allocating.
void justCopyModel(const modelStruct &from, modelStruct &to);
// The two halves of that copy. The summaries: whatever does not belong to
// one sequence (the motifs' widths, counts and partZ, the presence counts,
// the program sizes, totDenom, the width bounds), a size independent of
// the number of sequences. A sequence's record: its row of z and zDenom,
// its totMotifs and its program.
void copySummaries(const modelStruct &from, modelStruct &to);
void copySequenceRecord(const modelStruct &from, modelStruct &to, int seq);
