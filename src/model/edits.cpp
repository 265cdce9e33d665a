// The edits of a model record, each keeping every derived count and the
// record of the sequences it changed.
#include "model/edits.h"

#include <cmath>

#include "common/mathx.h"
#include "common/settings.h"
#include "model/bookkeeping.h"
#include "model/init.h"
#include "model/placement.h"

namespace {

bool meets(int aStart, int aEnd, int bStart, int bEnd) { return aStart <= bEnd && aEnd >= bStart; }

// Motif k's site of sequence seq out of the model, presence included: the
// site a newly placed one meets.
void evict(const FASTA &X, modelStruct &eModel, int seq, int k,
           const structForAllConstants &allCons) {
  removeMotifCounts(X, eModel, k, seq, allCons);
  clearSite(eModel, seq, k);
  siteLost(eModel, eModel.I[seq], k);
}

// Evicts every site of sequence seq that the window [s, s + w) of motif mot
// meets, or whose mirror it meets. The order is fixed, since each eviction
// takes a term out of the running sum totDenom: the sites met only through
// their mirror first, then those met on the window's own strand, each group
// from the highest motif down.
void evictMet(const FASTA &X, modelStruct &eModel, int seq, int mot, int s, int w,
              const structForAllConstants &allCons) {
  const int e = s + w - 1;
  auto sameStrand = [&](int k) {
    return meets(eModel.z[seq][k], eModel.z[seq][k] + eModel.motifs[k].w - 1, s, e);
  };
  if (X.revFlag == 1)
    for (int k = eModel.numOfMotifs - 1; k >= 0; k--) {
      if (k == mot || eModel.z[seq][k] == -1 || sameStrand(k)) continue;
      const int mirror = reverseLocation(X, seq, eModel.z[seq][k]);
      if (meets(mirror - eModel.motifs[k].w, mirror - 1, s, e)) evict(X, eModel, seq, k, allCons);
    }
  for (int k = eModel.numOfMotifs - 1; k >= 0; k--)
    if (k != mot && eModel.z[seq][k] != -1 && sameStrand(k)) evict(X, eModel, seq, k, allCons);
}

// Replaces the stored background of sequence i's site by that of its
// current window, keeping totDenom in step.
void refreshBackground(const FASTA &X, modelStruct &eModel, int mot, int i) {
  eModel.changes.touch(i);
  eModel.totDenom -= lnCheck(eModel.zDenom[i][mot]);
  eModel.zDenom[i][mot] = scorePieceByTable(eModel, mot, i, eModel.z[i][mot], X);
  eModel.totDenom += lnCheck(eModel.zDenom[i][mot]);
}

void resetColumns(countStruct &motif, int width, double pseudo) {
  motif.w = width;
  for (int b = 0; b < 4; b++)
    for (int j = 0; j < width; j++) motif.counts[b][j] = pseudo;
  motif.total = 4 * pseudo;
}

// Clears every site of motif k; the counts are left to the caller.
void clearSites(modelStruct &eModel, int k) {
  for (int i = 0; i < eModel.numOfSequences; i++)
    if (eModel.z[i][k] != -1) clearSite(eModel, i, k);
}

}  // namespace

bool editsAreValidated() {
#ifdef CISPROG_VALIDATE_EDITS
  return true;
#else
  return false;
#endif
}

int liftSite(const FASTA &X, modelStruct &eModel, int seq, int mot,
             const structForAllConstants &allCons) {
  const int from = eModel.z[seq][mot];
  if (from >= 0) {
    removeMotifCounts(X, eModel, mot, seq, allCons);
    clearSite(eModel, seq, mot);
  }
  return from;
}

void settleSite(const FASTA &X, modelStruct &eModel, int seq, int mot, int from, int pos,
                const structForAllConstants &allCons) {
  const int p = eModel.I[seq];
  if (pos >= 0) {
    evictMet(X, eModel, seq, mot, pos, eModel.motifs[mot].w, allCons);
    recordSite(X, eModel, seq, mot, pos);
    addMotifCounts(X, eModel, mot, seq, allCons);
  }
  if (pos >= 0 && from == -1)
    siteGained(eModel, p, mot);
  else if (pos == -1 && from >= 0)
    siteLost(eModel, p, mot);
  validateEdit(X, eModel, allCons);
}

void moveSite(const FASTA &X, modelStruct &eModel, int seq, int mot, int pos,
              const structForAllConstants &allCons) {
  const int from = liftSite(X, eModel, seq, mot, allCons);
  settleSite(X, eModel, seq, mot, from, pos, allCons);
}

void extendMotif(const FASTA &X, modelStruct &eModel, int mot, motifEnd end,
                 const structForAllConstants &allCons) {
  eModel.motifs[mot].w += 1;
  for (int i = 0; i < eModel.numOfSequences; i++) {
    if (eModel.z[i][mot] < 0) continue;
    if (end == motifEnd::left) eModel.z[i][mot] -= 1;
    if (pieceContainsNorOverlaps(X, eModel, i, mot) != 0) {
      // The site cannot grow, so this sequence loses the motif.
      clearSite(eModel, i, mot);
      siteLost(eModel, eModel.I[i], mot);
    } else {
      refreshBackground(X, eModel, mot, i);
    }
  }
  computeCountsMotif(X, eModel, mot, allCons);
  validateEdit(X, eModel, allCons);
}

void shrinkMotif(const FASTA &X, modelStruct &eModel, int mot, motifEnd end,
                 const structForAllConstants &allCons) {
  eModel.motifs[mot].w -= 1;
  // A shortened window always holds, so no placement test is needed.
  for (int i = 0; i < eModel.numOfSequences; i++) {
    if (eModel.z[i][mot] < 0) continue;
    if (end == motifEnd::left) eModel.z[i][mot] += 1;
    refreshBackground(X, eModel, mot, i);
  }
  computeCountsMotif(X, eModel, mot, allCons);
  validateEdit(X, eModel, allCons);
}

int liftFromProgram(modelStruct &eModel, int seq) {
  const int p = eModel.I[seq];
  leaveProgram(eModel, seq, p);
  return p;
}

void settleInProgram(const FASTA &X, modelStruct &eModel, int seq, int p,
                     const structForAllConstants &allCons) {
  joinProgram(eModel, seq, p);
  validateEdit(X, eModel, allCons);
}

void moveToProgram(const FASTA &X, modelStruct &eModel, int seq, int p,
                   const structForAllConstants &allCons) {
  leaveProgram(eModel, seq, eModel.I[seq]);
  settleInProgram(X, eModel, seq, p, allCons);
}

void drawPrograms(const FASTA &X, modelStruct &eModel, int number,
                  const structForAllConstants &allCons, seedWord &seeds) {
  initializeRandomIspecial(eModel, allCons, seeds, number);
  computeVAVP(eModel, allCons);
  validateEdit(X, eModel, allCons);
}

void emptyMotif(const FASTA &X, modelStruct &eModel, int k, int initW,
                const structForAllConstants &allCons) {
  for (int i = 0; i < eModel.numOfSequences; i++)
    if (eModel.z[i][k] != -1) siteLost(eModel, eModel.I[i], k);
  clearSites(eModel, k);
  resetColumns(eModel.motifs[k], initW, allCons.pseudo);
  computePartZ(eModel, k, allCons);
  validateEdit(X, eModel, allCons);
}

void emptyMotifRecountingPresence(const FASTA &X, modelStruct &eModel, int k,
                                  const structForAllConstants &allCons) {
  clearSites(eModel, k);
  // Every sequence now lacks the motif.
  for (int p = 0; p < eModel.numOfRegProgs; p++) {
    eModel.VAcounts[p][k] = eModel.gammaCounts[p] - allCons.pseudoGamma + allCons.pseudoA;
    eModel.VPcounts[p][k] = allCons.pseudoP;
  }
  resetColumns(eModel.motifs[k], allCons.initw, allCons.pseudo);
  eModel.partZ[k] = 0;
  validateEdit(X, eModel, allCons);
}

void resetEmptyMotifWidth(const FASTA &X, modelStruct &eModel, int mot,
                          const structForAllConstants &allCons) {
  countStruct &motif = eModel.motifs[mot];
  if (!isEmptyMotif(motif, allCons)) return;
  // The columns of an empty motif already hold the pseudocount.
  if (motif.w > allCons.initw) motif.w = allCons.initw;
  computePartZ(eModel, mot, allCons);
  validateEdit(X, eModel, allCons);
}
