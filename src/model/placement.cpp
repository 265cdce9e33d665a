// Site placement tests and the background score of a placed window. Windows
// are closed ranges of stored positions; with both strands a site also
// occupies the mirror of its window on the other strand, so both the window
// and the mirror are tested.
#include "model/placement.h"

#include <algorithm>
#include <cstdio>

#include "common/fatal.h"
#include "common/mathx.h"
#include "sequence/background.h"

namespace {

bool meets(int aStart, int aEnd, int bStart, int bEnd) { return aStart <= bEnd && aEnd >= bStart; }

}  // namespace

int reverseLocation(const FASTA &X, int seq, int pos) { return X.length[seq] - pos; }

int pieceContainsNorOverlaps(const FASTA &X, const modelStruct &eModel, int seq, int mot) {
  const int s = eModel.z[seq][mot];
  const int w = eModel.motifs[mot].w;
  if (s < 0) return 1;
  if (s + w > X.length[seq] || s >= X.length[seq] || X.noN[seq][s] < w) return 1;
  const int e = s + w - 1;
  const int *zRow = eModel.z[seq];
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    if (k == mot || zRow[k] == -1) continue;
    if (meets(zRow[k], zRow[k] + eModel.motifs[k].w - 1, s, e)) return 2;
  }
  if (X.revFlag != 1) return 0;
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    if (k == mot || zRow[k] == -1) continue;
    int mirror = reverseLocation(X, seq, zRow[k]);
    if (meets(mirror - eModel.motifs[k].w, mirror - 1, s, e)) return 2;
  }
  return 0;
}

int pieceOverlapsWith(const FASTA &X, const modelStruct &eModel, int seq, int mot,
                      int *overlaps) {
  const int K = eModel.numOfMotifs;
  const int s = eModel.z[seq][mot];
  const int e = s + eModel.motifs[mot].w - 1;
  const int *zRow = eModel.z[seq];
  std::fill(overlaps, overlaps + K, 0);
  int n = 0;
  for (int k = 0; k < K; k++) {
    if (k == mot || zRow[k] == -1) continue;
    if (meets(zRow[k], zRow[k] + eModel.motifs[k].w - 1, s, e)) overlaps[n++] = k;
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
      if (meets(mirror - eModel.motifs[k].w, mirror - 1, s, e)) overlaps[n++] = k;
    }
  }
  return n;
}

void recordSite(const FASTA &X, modelStruct &eModel, int seq, int mot, int pos) {
  eModel.z[seq][mot] = pos;
  eModel.totMotifs[seq] += 1;
  eModel.zDenom[seq][mot] = scorePieceByTable(eModel, mot, seq, pos, X);
  eModel.totDenom += lnCheck(eModel.zDenom[seq][mot]);
}

double scorePieceByTable(const modelStruct &eModel, int mot, int seq, int pos, const FASTA &X) {
  double value = tableOfBackground(X, seq, pos, eModel.motifs[mot].w);
  if (value == 0) {
    std::fprintf(stderr, "Something went wrong in computing the background score\n");
    fatalMessage(stdout, "seq %d, pos %d,  back %f", seq, pos, value);
  }
  return value;
}
