// The model record of one run: its fields, the questions asked of it, its
// construction, its recounts and its copies. Only src/model/ writes it: the
// rest of the program reads it and changes it through the edits of
// model/edits.h.
#pragma once

#include <vector>

#include "common/matrix.h"
#include "model/changes.h"
#include "sequence/fasta.h"

struct structForAllConstants;

// Outside src/model/ the record is read only. tools/check_model_writes.sh
// compiles every other source file with CISPROG_MODEL_READ_ONLY, which makes
// each field const, so that an assignment to a field anywhere else fails to
// compile.
#ifdef CISPROG_MODEL_READ_ONLY
template <typename T>
using modelField = const T;
#else
template <typename T>
using modelField = T;
#endif

// One motif: its width and column counts.
struct countStruct {
  modelField<int> w = 0;              // current width
  modelField<Matrix<double>> counts;  // 4 x maxW: pseudo + sites with base b in column j
  modelField<double> total = 0;       // 4*pseudo + number of sites
};

// The whole state of one run: sites, programs and every count the score
// needs, kept current by the edits.
struct modelStruct {
  modelField<int> numOfSequences = 0;
  modelField<int> numOfRegProgs = 0;
  modelField<int> numOfMotifs = 0;
  modelField<int> minW = 0;
  modelField<int> maxW = 0;
  modelField<Matrix<int>> z;               // site start of motif k in sequence i, or -1
  modelField<Matrix<double>> zDenom;       // background of the site's window, 0 when absent
  modelField<double> totDenom = 0;         // sum of ln zDenom over present sites
  modelField<std::vector<int>> I;          // program of each sequence
  modelField<std::vector<countStruct>> motifs;
  modelField<std::vector<int>> totMotifs;  // motifs present in each sequence
  modelField<Matrix<double>> VAcounts;     // pseudoA + sequences of program p without motif k
  modelField<Matrix<double>> VPcounts;     // pseudoP + sequences of program p with motif k
  modelField<std::vector<double>> gammaCounts;  // pseudoGamma + sequences of program p
  modelField<std::vector<double>> partZ;   // log score term of each motif
  // What the edits changed since the last copy. Kept by the copies from this
  // model as well as into it, so it may change when the model is read only.
  mutable sequenceChanges changes;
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
double stateCount(const modelStruct &eModel, int seq, int p, int k);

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

// A new model equal to `from`.
modelStruct makeACopyOfModel(const modelStruct &from);
// Overwrites `to` (same dimensions) with `from` without allocating.
void justCopyModel(const modelStruct &from, modelStruct &to);
// The same, moving only what can differ: the summaries (whatever does not
// belong to one sequence: the motifs' widths, counts and partZ, the presence
// counts, the program sizes, totDenom, the width bounds) and the records of
// the sequences that the edits of either model changed since the two were
// last made equal. Two models not made equal by their last copies are copied
// whole.
void copyModelEdits(const modelStruct &from, modelStruct &to);
