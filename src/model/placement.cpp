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
  return placementAt(X, eModel, seq, mot, eModel.z[seq][mot], eModel.motifs[mot].w);
}

int placementAt(const FASTA &X, const modelStruct &eModel, int seq, int mot, int s, int w) {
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

double scorePieceByTable(const modelStruct &eModel, int mot, int seq, int pos, const FASTA &X) {
  double value = tableOfBackground(X, seq, pos, eModel.motifs[mot].w);
  if (value == 0) {
    std::fprintf(stderr, "Something went wrong in computing the background score\n");
    fatalMessage(stdout, "seq %d, pos %d,  back %f", seq, pos, value);
  }
  return value;
}
