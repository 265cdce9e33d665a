// Clean-up between learning phases (weak motifs, small programs, empty
// motifs' widths) and compaction of a model into report order.
#include "model/cleanup.h"

#include <cmath>
#include <memory>
#include <vector>

#include "common/mathx.h"
#include "common/random.h"
#include "common/settings.h"
#include "model/consensus.h"

namespace {

// Sizes are counts kept in doubles beside a fractional pseudocount; after
// many +1/-1 steps they sit an ulp or so off the whole number (0.4 + 1 - 0.4
// is 0.9999999999999999), so they are rounded (motifSites for motifs), never
// truncated or compared raw against a whole-number threshold.
int programSize(const modelStruct &eModel, int p, const structForAllConstants &allCons) {
  return static_cast<int>(std::lround(eModel.gammaCounts[p] - allCons.pseudoGamma));
}

}  // namespace

void cleanUp(const FASTA &X, modelStruct &eModel, int initW, const structForAllConstants &allCons) {
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    const countStruct &motif = eModel.motifs[k];
    if (motifSites(motif, allCons) >= allCons.minsites) continue;
    // A motif that is already empty is left alone and so keeps its present width instead of taking
    // initW.
    if (isEmptyMotif(motif, allCons)) continue;
    emptyMotif(X, eModel, k, initW, allCons);
  }
}

// Sizes are taken once, before any move, and the flags in empty stay fixed while sequences move,
// so each sequence is moved at most once. For a positive s a program without sequences counts as
// small too, so the result can be 1 although nothing moved.
int removeSmallProgsCompletely(const FASTA &X, modelStruct &eModel, int s,
                               const structForAllConstants &allCons, seedWord &seeds) {
  const int R = eModel.numOfRegProgs;
  std::vector<double> empty(R, 0.0), nonempty(R, 0.0);
  int total = 0, last = -1, emptyOne = -1, sum = 0;
  for (int j = 0; j < R; j++) {
    const int size = programSize(eModel, j, allCons);
    if (size < s) {
      empty[j] = 1;
      last = j;
      total += size;
    } else {
      nonempty[j] = 1;
      sum += 1;
    }
    if (size == 0) emptyOne = j;
  }
  if (last == -1) return 0;
  // The merge goes to the last program without sequences, else to the last
  // small one.
  if (emptyOne == -1) emptyOne = last;

  // The choice between merging and scattering compares the small programs' joint size with
  // allCons.minseqs, not with s.
  if (total >= allCons.minseqs) {
    // When no program was without sequences, the target is itself a small one and its own members
    // are sent back to it.
    for (int i = 0; i < eModel.numOfSequences; i++)
      if (empty[eModel.I[i]] == 1) moveToProgram(X, eModel, i, emptyOne, allCons);
    return 1;
  }

  // Scatter uniformly over the programs that are not small; when every
  // program is small they all go to program 0.
  if (sum == 0) {
    // The draw needs at least one program with weight, even though program 0 is small here.
    nonempty[0] = 1;
    sum = 1;
  }
  // Sizes 12, 1 and 9 with s = 3 give weights 1, 0, 1 and sum 2, so the middle program gets no
  // share. From here nonempty holds running sums, no longer flags; the loop below tests empty
  // instead.
  toRunningSums(nonempty.data(), R, sum);
  for (int i = 0; i < eModel.numOfSequences; i++)
    if (empty[eModel.I[i]] == 1)
      moveToProgram(X, eModel, i, drawFromRunningSums(nonempty.data(), R, seeds), allCons);
  return 1;
}

int numberOfCols(const modelStruct &eModel, int mot, double cutoff) {
  const countStruct &motif = eModel.motifs[mot];
  int cols = 0;
  for (int j = 0; j < motif.w; j++) {
    // Information is 2 bits plus the sum of p log2 p: a column split evenly between two bases
    // gives 2 - 1 = 1 bit, and an even spread over four gives 0. The comparison is strict, so
    // exactly 1 bit does not pass a cutoff of 1.0.
    double info = 2.0;
    for (int b = 0; b < 4; b++) {
      const double p = motif.counts[b][j] / motif.total;
      info += p * logWithCheck(p, 2);
    }
    if (info > cutoff) cols++;
  }
  return cols;
}

void removeMotifsWithLowEntropy(const FASTA &X, modelStruct &eModel,
                                const structForAllConstants &allCons, std::FILE *fp2) {
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    const countStruct &motif = eModel.motifs[k];
    if (isEmptyMotif(motif, allCons)) {
      if (fp2) std::fprintf(fp2, "motif %d is empty\n", k);
      continue;
    }
    const int cols = numberOfCols(eModel, k, 1.0);
    if (fp2) std::fprintf(fp2, "Motif %d has %d columns\n", k, cols);
    // Four informative columns are enough to keep a motif, whatever its width.
    if (cols > 3) continue;
    if (fp2) {
      std::fprintf(fp2, "Removing motif %d\n", k);
      // The consensus must be written before the motif is emptied, because motif refers to the
      // live counts in eModel.
      std::fputs(consensus(motif).c_str(), fp2);
      std::fprintf(fp2, "\n");
      std::fflush(fp2);
    }
    emptyMotifRecountingPresence(X, eModel, k, allCons);
  }
}

// Sorts in place by decreasing size; column 0 is the input and all three columns are filled. Sizes
// 3, 7, 3 give (7, item 1), (3, item 0), (3, item 2) in the first two columns and ranks 1, 0, 2 in
// the third. Sizes must not be negative, since -1 marks an item as taken.
void selectionSort(int (*array)[3], int n) {
  std::vector<int> temp(n);
  // The sizes are copied because column 0 is overwritten with the sorted ones while the search
  // still needs the originals.
  for (int i = 0; i < n; i++) temp[i] = array[i][0];
  int cnt = 0, i = 0;
  while (i < n) {
    if (temp[i] == -1) {
      i++;
      continue;
    }
    int max = temp[i], maxid = i;
    // The strict comparison gives ties to the lower index, so items of equal size keep their
    // order. The cursor i stays put until its own item has been taken.
    for (int j = 0; j < n; j++)
      if (temp[j] != -1 && temp[j] > max) {
        max = temp[j];
        maxid = j;
      }
    array[cnt][0] = max;
    array[cnt][1] = maxid;
    array[maxid][2] = cnt;
    temp[maxid] = -1;
    cnt++;
  }
}

modelStruct cleanUpModel(const modelStruct &eModel, const structForAllConstants &allCons) {
  const int N = eModel.numOfSequences, R = eModel.numOfRegProgs, K = eModel.numOfMotifs;
  modelStruct out;
  out.numOfSequences = N;
  out.numOfRegProgs = R;
  out.numOfMotifs = K;
  out.minW = eModel.minW;
  out.maxW = eModel.maxW;

  // After sorting, column 1 leads from a new place to the old index and column 2 from an old index
  // to its new place.
  std::unique_ptr<int[][3]> progRank(new int[R][3]), motRank(new int[K][3]);
  for (int p = 0; p < R; p++) {
    progRank[p][0] = programSize(eModel, p, allCons);
    progRank[p][1] = progRank[p][2] = p;
  }
  for (int k = 0; k < K; k++) {
    motRank[k][0] = motifSites(eModel.motifs[k], allCons);
    motRank[k][1] = motRank[k][2] = k;
  }
  selectionSort(progRank.get(), R);
  selectionSort(motRank.get(), K);

  out.gammaCounts.resize(R);
  for (int r = 0; r < R; r++) out.gammaCounts[r] = eModel.gammaCounts[progRank[r][1]];
  out.I.resize(N);
  for (int i = 0; i < N; i++) out.I[i] = progRank[eModel.I[i]][2];
  out.z = Matrix<int>(N, K);
  out.zDenom = Matrix<double>(N, K);
  for (int i = 0; i < N; i++)
    for (int q = 0; q < K; q++) {
      out.z[i][q] = eModel.z[i][motRank[q][1]];
      out.zDenom[i][q] = eModel.zDenom[i][motRank[q][1]];
    }
  // Reordering motifs changes neither a sequence's number of sites nor the sum over all sites, so
  // both are copied as they are.
  out.totMotifs = eModel.totMotifs;
  out.totDenom = eModel.totDenom;
  out.VAcounts = Matrix<double>(R, K);
  out.VPcounts = Matrix<double>(R, K);
  for (int r = 0; r < R; r++)
    for (int q = 0; q < K; q++) {
      out.VAcounts[r][q] = eModel.VAcounts[progRank[r][1]][motRank[q][1]];
      out.VPcounts[r][q] = eModel.VPcounts[progRank[r][1]][motRank[q][1]];
    }
  // The new record starts with mark 0 and every sequence counted as changed, so the first
  // copyModelEdits with this model makes a whole copy.
  out.changes = sequenceChanges(N);
  out.motifs.resize(K);
  out.partZ.resize(K);
  for (int q = 0; q < K; q++) {
    const countStruct &from = eModel.motifs[motRank[q][1]];
    countStruct &to = out.motifs[q];
    to.w = from.w;
    to.total = from.total;
    // Room for maxW columns, not just w, leaves space for a wider motif later, since copySummaries
    // writes columns without resizing.
    to.counts = Matrix<double>(4, eModel.maxW, 0.0);
    for (int b = 0; b < 4; b++)
      for (int j = 0; j < from.w; j++) to.counts[b][j] = from.counts[b][j];
    out.partZ[q] = eModel.partZ[motRank[q][1]];
  }
  return out;
}
