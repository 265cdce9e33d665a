// The model record: construction, recounts, the record keeping the edits
// are made of, and copies.
#include "model/model.h"

#include <algorithm>
#include <cmath>

#include "common/fatal.h"
#include "common/mathx.h"
#include "common/settings.h"
#include "model/bookkeeping.h"
#include "model/consistency.h"
#include "model/placement.h"

namespace {

// partZ of a motif whose counts agree with its sites:
// sum over columns of sum_b (c - pseudo) L(c) - (T - 4 pseudo) L(T).
double motifTerm(const countStruct &motif, double pseudo) {
  double term = 0;
  for (int j = 0; j < motif.w; j++) {
    for (int b = 0; b < 4; b++) {
      double c = motif.counts[b][j];
      term += (c - pseudo) * lnCheck(c);
    }
    // Subtracted once per column, since each column's counts add up to total. With pseudo 1 and
    // one column holding 3, 1, 1, 1, total is 6 and the term is 2 L(3) - 2 L(6).
    term -= (motif.total - 4 * pseudo) * lnCheck(motif.total);
  }
  return term;
}

// Resets only the first w columns; those between w and the capacity keep old values, so a motif
// that widens needs its counts rebuilt.
void resetMotifCounts(countStruct &motif, double pseudo) {
  for (int b = 0; b < 4; b++)
    for (int j = 0; j < motif.w; j++) motif.counts[b][j] = pseudo;
  motif.total = 4 * pseudo;
}

// Adds a site with delta 1 and takes it out with -1. The whole window must lie inside the sequence
// and hold only codes 0 to 3, the rows of counts. The total moves by delta once per site, not once
// per column.
void addSiteColumns(const FASTA &X, countStruct &motif, int seq, int start, double delta) {
  const unsigned char *codes = X.seq[seq].data() + start;
  for (int t = 0; t < motif.w; t++) motif.counts[codes[t]][t] += delta;
  motif.total += delta;
}

}  // namespace

bool isEmptyMotif(const countStruct &motif, const structForAllConstants &allCons) {
  return std::fabs(motif.total - 4 * allCons.pseudo) < kTolerance;
}

int motifSites(const countStruct &motif, const structForAllConstants &allCons) {
  // Rounding rather than truncating matters: a difference of 2.9999999 must count as 3 sites, not
  // 2.
  return static_cast<int>(std::lround(motif.total - 4 * allCons.pseudo));
}

// Call only when a site is present, as totMotifs drops unconditionally. Column counts and presence
// counts are left to the caller, and removeMotifCounts has to run before this because it finds the
// window through z.
void clearSite(modelStruct &eModel, int seq, int mot) {
  eModel.changes.touch(seq);
  eModel.z[seq][mot] = -1;
  eModel.totMotifs[seq] -= 1;
  // The stored background must leave the sum before the next line wipes it.
  eModel.totDenom -= lnCheck(eModel.zDenom[seq][mot]);
  eModel.zDenom[seq][mot] = 0;
}

bool isEmptyProgram(const modelStruct &eModel, int p, const structForAllConstants &allCons) {
  return std::fabs(eModel.gammaCounts[p] - allCons.pseudoGamma) < kTolerance;
}

double stateCount(const modelStruct &eModel, int seq, int p, int k) {
  return eModel.z[seq][k] >= 0 ? eModel.VPcounts[p][k] : eModel.VAcounts[p][k];
}

// Counterpart of clearSite: the sequence must have no recorded site of this motif, or totMotifs
// and totDenom would count it twice. Column and presence counts are not touched.
void recordSite(const FASTA &X, modelStruct &eModel, int seq, int mot, int pos) {
  eModel.changes.touch(seq);
  eModel.z[seq][mot] = pos;
  eModel.totMotifs[seq] += 1;
  eModel.zDenom[seq][mot] = scorePieceByTable(eModel, mot, seq, pos, X);
  eModel.totDenom += lnCheck(eModel.zDenom[seq][mot]);
}

// Moves one sequence from the absent to the present count, so the sum of the two for a program and
// motif stays the same.
void siteGained(modelStruct &eModel, int p, int mot) {
  eModel.VPcounts[p][mot] += 1;
  eModel.VAcounts[p][mot] -= 1;
}

void siteLost(modelStruct &eModel, int p, int mot) {
  eModel.VAcounts[p][mot] += 1;
  eModel.VPcounts[p][mot] -= 1;
}

namespace {

// Adds step to program p's presence count of every motif as sequence seq
// has it or lacks it.
void addPresence(modelStruct &eModel, int seq, int p, double step) {
  const int *zRow = eModel.z[seq];
  double *absent = eModel.VAcounts[p];
  double *present = eModel.VPcounts[p];
  for (int k = 0; k < eModel.numOfMotifs; k++) (zRow[k] >= 0 ? present[k] : absent[k]) += step;
}

}  // namespace

// Since p is passed by value, a caller may hand in I[seq] itself even though it is overwritten
// here. Until joinProgram runs, I[seq] is -1 and must not be used as an index.
void leaveProgram(modelStruct &eModel, int seq, int p) {
  eModel.changes.touch(seq);
  eModel.I[seq] = -1;
  eModel.gammaCounts[p] -= 1;
  addPresence(eModel, seq, p, -1);
}

// Adds back what leaveProgram took out, reading the sequence's sites as they are now; the sequence
// must not be in a program already, or it would be counted in two.
void joinProgram(modelStruct &eModel, int seq, int p) {
  eModel.changes.touch(seq);
  eModel.I[seq] = p;
  eModel.gammaCounts[p] += 1;
  addPresence(eModel, seq, p, 1);
}

modelStruct allocateModel(int numOfSequences, const structForAllConstants &allCons) {
  modelStruct model;
  model.numOfSequences = numOfSequences;
  model.numOfRegProgs = allCons.r;
  model.numOfMotifs = allCons.m;
  model.minW = allCons.minw;
  model.maxW = allCons.maxw;
  // 2^m below r; m of 31 or more always suffices.
  if (allCons.m < 31 && (1L << allCons.m) < static_cast<long>(allCons.r))
    printError("Number of regulatory programs has to be less than 2^numberOfMotifs\n");
  int n = numOfSequences, r = allCons.r, m = allCons.m;
  // Zero is a valid site start, not "absent", so z has to be filled with -1 or real starts before
  // anything counts from it.
  model.z = Matrix<int>(n, m, 0);
  model.zDenom = Matrix<double>(n, m, 0.0);
  model.totDenom = 0;
  model.I.assign(n, 0);
  model.motifs.resize(m);
  for (countStruct &motif : model.motifs) {
    motif.w = allCons.initw;
    // Columns are allocated for the largest width, so w can change up to maxw without
    // reallocating.
    motif.counts = Matrix<double>(4, allCons.maxw, 0.0);
    motif.total = 0;
  }
  model.totMotifs.assign(n, 0);
  model.VAcounts = Matrix<double>(r, m, 0.0);
  model.VPcounts = Matrix<double>(r, m, 0.0);
  model.gammaCounts.assign(r, 0.0);
  model.partZ.assign(m, 0.0);
  model.changes = sequenceChanges(n);
  return model;
}

modelStruct initializeNullModel(const FASTA &X, const structForAllConstants &allCons) {
  modelStruct model = allocateModel(X.num, allCons);
  for (int p = 0; p < model.numOfRegProgs; p++) model.gammaCounts[p] = allCons.pseudoGamma;
  for (int i = 0; i < model.numOfSequences; i++) {
    model.I[i] = 0;
    model.gammaCounts[0] += 1;
  }
  for (int p = 0; p < model.numOfRegProgs; p++)
    for (int k = 0; k < model.numOfMotifs; k++) {
      // With 10 sequences, program 0 gets pseudoA + 10 for each motif and the other programs get
      // pseudoA alone.
      model.VAcounts[p][k] = allCons.pseudoA + (p == 0 ? model.numOfSequences : 0);
      model.VPcounts[p][k] = allCons.pseudoP;
    }
  // Must precede computeCounts, which would otherwise take the allocated zeros as sites at
  // position 0.
  model.z.fill(-1);
  computeCounts(X, model, allCons);
  return model;
}

// Rebuilds from z at the current width, which is why the width edits call it after shifting the
// starts. Backgrounds, totDenom and presence counts are not recomputed.
void computeCountsMotif(const FASTA &X, modelStruct &eModel, int mot,
                        const structForAllConstants &allCons) {
  countStruct &motif = eModel.motifs[mot];
  eModel.partZ[mot] = 0;
  resetMotifCounts(motif, allCons.pseudo);
  for (int i = 0; i < eModel.numOfSequences; i++)
    if (eModel.z[i][mot] != -1) addSiteColumns(X, motif, i, eModel.z[i][mot], 1);
  if (!isEmptyMotif(motif, allCons)) eModel.partZ[mot] = motifTerm(motif, allCons.pseudo);
}

void computeCounts(const FASTA &X, modelStruct &eModel, const structForAllConstants &allCons) {
  for (int k = 0; k < eModel.numOfMotifs; k++) computeCountsMotif(X, eModel, k, allCons);
}

// Works from the stored counts without looking at the sites. Each column is normalised by its own
// sum instead of motif.total, and a negative count is taken as 0, so the columns need not agree
// with the total as motifTerm requires.
void computePartZ(modelStruct &eModel, int mot, const structForAllConstants &allCons) {
  const countStruct &motif = eModel.motifs[mot];
  const double pseudo = allCons.pseudo;
  eModel.partZ[mot] = 0;
  if (isEmptyMotif(motif, allCons)) return;
  double term = 0;
  for (int j = 0; j < motif.w; j++) {
    double s = 0;
    for (int b = 0; b < 4; b++) {
      double c = motif.counts[b][j];
      if (c < 0) c = 0;
      term += (c - pseudo) * lnCheck(c);
      s += c;
    }
    term -= (s - 4 * pseudo) * lnCheck(s);
  }
  eModel.partZ[mot] = term;
}

void computeVAVP(modelStruct &eModel, const structForAllConstants &allCons) {
  eModel.VAcounts.fill(allCons.pseudoA);
  eModel.VPcounts.fill(allCons.pseudoP);
  for (int i = 0; i < eModel.numOfSequences; i++) {
    int p = eModel.I[i];
    for (int k = 0; k < eModel.numOfMotifs; k++) {
      if (eModel.z[i][k] == -1)
        eModel.VAcounts[p][k] += 1;
      else
        eModel.VPcounts[p][k] += 1;
    }
  }
}

// The site must already be in z, so recordSite comes first; a start of -1 would read before the
// sequence.
void addMotifCounts(const FASTA &X, modelStruct &eModel, int mot, int seq,
                    const structForAllConstants &allCons) {
  countStruct &motif = eModel.motifs[mot];
  addSiteColumns(X, motif, seq, eModel.z[seq][mot], 1);
  eModel.partZ[mot] = motifTerm(motif, allCons.pseudo);
}

void removeMotifCounts(const FASTA &X, modelStruct &eModel, int mot, int seq,
                       const structForAllConstants &allCons) {
  if (eModel.z[seq][mot] == -1) return;
  countStruct &motif = eModel.motifs[mot];
  addSiteColumns(X, motif, seq, eModel.z[seq][mot], -1);
  eModel.partZ[mot] = 0;
  // When the last site goes, partZ stays at exactly 0 instead of a rounding remainder computed
  // from nearly bare pseudocounts.
  if (!isEmptyMotif(motif, allCons)) eModel.partZ[mot] = motifTerm(motif, allCons.pseudo);
}

modelStruct makeACopyOfModel(const modelStruct &from) {
  // Same dimensions and capacities; every meaningful value copied, and made
  // equal to no other model (sequenceChanges' copy).
  modelStruct to = from;
  return to;
}

void validateEdit(const FASTA &X, const modelStruct &eModel, const structForAllConstants &allCons) {
#ifdef CISPROG_VALIDATE_EDITS
  // Runs only once an edit is complete, because between the halves of a split edit the counts
  // deliberately disagree with the sites or programs.
  checkConsistencyAndPrint(X, eModel, "The model is inconsistent after an edit.\n", allCons);
#else
  (void)X;
  (void)eModel;
  (void)allCons;
#endif
}
