// Site edits composed of the model's bookkeeping functions.
#include "learning/model_edits.h"

#include "model/placement.h"
#include "sampler/free_windows.h"

bool windowIsFree(const FASTA &X, const modelStruct &eModel, int seq, int mot, int pos) {
  const int w = eModel.motifs[mot].w;
  if (pos < 0 || pos + w > X.length[seq] || X.noN[seq][pos] < w) return false;
  const unblockedRuns runs(X, eModel, mot, seq);
  int start = 0, end = 0;
  // The search runs from pos onward, so a first run starting later (14 for pos 10) means pos
  // itself is blocked.
  return runs.next(pos, start, end) && start == pos;
}

// Expects the sequence to hold no site of mot yet: no old counts are taken out here.
void placeSiteAt(const FASTA &X, modelStruct &eModel, int seq, int mot, int pos,
                 const structForAllConstants &allCons) {
  recordSite(X, eModel, seq, mot, pos);
  addMotifCounts(X, eModel, mot, seq, allCons);
  siteGained(eModel, eModel.I[seq], mot);
}

void takeSiteOut(const FASTA &X, modelStruct &eModel, int seq, int mot,
                 const structForAllConstants &allCons) {
  if (eModel.z[seq][mot] < 0) return;
  // Counts come out before the site is cleared, as this call gets no position and needs the
  // recorded one.
  removeMotifCounts(X, eModel, mot, seq, allCons);
  clearSite(eModel, seq, mot);
  siteLost(eModel, eModel.I[seq], mot);
}
