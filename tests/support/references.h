// Test support: the plain references that faster or reorganised code of the
// program is held to, kept here since the program itself no longer needs
// them.
//   scorePieceByMotifAO  the product of the motif's raw counts along the
//                        window at z[seq][mot] (0 for an unusable window);
//                        windowCountProduct the same at any start
//   scorePieceByMotif    the window's probability under the smoothed
//                        frequencies, 0 where it is unusable or meets
//                        another site
//   pieceOverlapsWith    the motifs whose sites (or mirrors) a window meets,
//                        those on its own strand first: what a placed site
//                        evicts
#pragma once

#include <algorithm>

#include "model/model.h"
#include "model/placement.h"
#include "sampler/posterior.h"

namespace testsupport {

inline bool windowsMeet(int aStart, int aEnd, int bStart, int bEnd) {
  return aStart <= bEnd && aEnd >= bStart;
}

// The product of raw counts for a window of motif mot at s, whatever the
// model holds there.
inline double windowCountProduct(const FASTA &X, const modelStruct &eModel, int mot, int seq,
                                 int s) {
  const countStruct &motif = eModel.motifs[mot];
  const int w = motif.w;
  if (s < 0) return 0;
  // The end test comes first so that noN is never read past the sequence.
  if (s + w > X.length[seq] || s >= X.length[seq]) return 0;
  if (X.noN[seq][s] < w) return 0;
  const unsigned char *codes = X.seq[seq].data() + s;
  double product = 1.0;
  for (int j = 0; j < w; j++) product *= motif.counts[codes[j]][j];
  return product;
}

inline double scorePieceByMotifAO(const FASTA &X, const modelStruct &eModel, int mot, int seq) {
  return windowCountProduct(X, eModel, mot, seq, eModel.z[seq][mot]);
}

inline double scorePieceByMotif(const FASTA &X, const modelStruct &eModel, int mot, int seq) {
  if (pieceContainsNorOverlaps(X, eModel, seq, mot) != 0) return 0;
  const countStruct &motif = eModel.motifs[mot];
  const int w = motif.w;
  const int s = eModel.z[seq][mot];
  if (s < 0 || s + w > X.length[seq]) return 0;
  return motifProduct(motif, X.seq[seq].data() + s);
}

// Lists in overlaps[] (K entries, zeroed first) the motifs whose windows or
// mirrored windows meet motif mot's window; returns their number.
inline int pieceOverlapsWith(const FASTA &X, const modelStruct &eModel, int seq, int mot,
                             int *overlaps) {
  const int K = eModel.numOfMotifs;
  const int s = eModel.z[seq][mot];
  const int e = s + eModel.motifs[mot].w - 1;
  const int *zRow = eModel.z[seq];
  std::fill(overlaps, overlaps + K, 0);
  int n = 0;
  for (int k = 0; k < K; k++) {
    if (k == mot || zRow[k] == -1) continue;
    if (windowsMeet(zRow[k], zRow[k] + eModel.motifs[k].w - 1, s, e)) overlaps[n++] = k;
  }
  if (X.revFlag == 1) {
    // Motifs met on the same strand are listed once only.
    const int sameStrand = n;
    for (int k = 0; k < K; k++) {
      if (k == mot || zRow[k] == -1) continue;
      bool already = false;
      for (int t = 0; t < sameStrand; t++)
        if (overlaps[t] == k) already = true;
      if (already) continue;
      int mirror = reverseLocation(X, seq, zRow[k]);
      if (windowsMeet(mirror - eModel.motifs[k].w, mirror - 1, s, e)) overlaps[n++] = k;
    }
  }
  return n;
}

}  // namespace testsupport
