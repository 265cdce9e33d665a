// Width moves: one column at a time at either end of a motif.
//
// Each move weighs three options for one end -- extend, keep, shrink -- in
// logarithms, with shrink as the reference (0). The keep weight compares the
// edge column under the motif's counts with the background of the same
// positions. The extend weight adds the same comparison for the new column,
// counted over the sites that can grow, and for every site that cannot grow
// (it would leave the motif) the log ratio of its program's absence term to
// its presence term.
//
// weights[0] moves the end toward the start of the stored sequence and
// weights[2] toward its end, so the left end reads extend/keep/shrink and the
// right end shrink/keep/extend.
#include "sampler/width_moves.h"

#include <cmath>
#include <cstdio>

#include "common/fatal.h"
#include "common/mathx.h"
#include "common/random.h"
#include "common/settings.h"
#include "model/placement.h"
#include "sequence/background.h"

namespace {

enum class End { left, right };

constexpr int kKeep = 1;

int extendIndex(End end) { return end == End::left ? 0 : 2; }
int shrinkIndex(End end) { return end == End::left ? 2 : 0; }

// The allowed options form the index range [start, end): the barred extend
// or shrink option always sits at one side of keep.
void allowedRange(const modelStruct &eModel, int w, End end, int &start, int &stop) {
  start = 0;
  stop = 3;
  const bool noExtend = w >= eModel.maxW;
  const bool noShrink = w <= eModel.minW;
  if (end == End::left) {
    if (noExtend) start = 1;
    if (noShrink) stop = 2;
  } else {
    if (noShrink) start = 1;
    if (noExtend) stop = 2;
  }
}

// The three log weights of one end. withPseudo: whether the new column's
// counts carry the pseudocount.
void logWeights(const FASTA &X, modelStruct &eModel, int mot, const structForAllConstants &allCons,
                End end, bool withPseudo, double weights[3]) {
  countStruct &motif = eModel.motifs[mot];
  const int w = motif.w;
  const int ext = extendIndex(end);
  const int edgeColumn = end == End::left ? 0 : w - 1;
  double backC = 0, backNew = 0, totalt = 0;
  double counts[4] = {0, 0, 0, 0};
  weights[0] = weights[1] = weights[2] = 0;

  for (int b = 0; b < 4; b++) {
    double c = motif.counts[b][edgeColumn];
    weights[kKeep] += c * lnCheck(c);
  }
  weights[kKeep] -= motif.total * lnCheck(motif.total);

  // The right end tests the grown window at its own start for every site.
  if (end == End::right) motif.w = w + 1;
  for (int i = 0; i < eModel.numOfSequences; i++) {
    const int zi = eModel.z[i][mot];
    if (zi < 0) continue;
    bool extendable;
    int newPos, edgePos;
    if (end == End::left) {
      eModel.z[i][mot] = zi - 1;
      extendable = pieceContainsNorOverlaps(X, eModel, i, mot) == 0;
      eModel.z[i][mot] = zi;
      newPos = zi - 1;
      edgePos = zi;
    } else {
      extendable = pieceContainsNorOverlaps(X, eModel, i, mot) == 0;
      newPos = zi + w;
      edgePos = zi + w - 1;
    }
    if (!extendable) {
      const int p = eModel.I[i];
      const double A = eModel.VAcounts[p][mot];
      const double P = eModel.VPcounts[p][mot];
      const double L = lPrime(X, i);
      const double probY = (P / L) / (A + P);
      const double probN = A / (A + P);
      weights[ext] += lnCheck(probN) - lnCheck(probY);
    } else {
      counts[X.seq[i][newPos]] += 1;
      backNew += lnCheck(tableOfBackground(X, i, newPos, 1));
    }
    backC += lnCheck(tableOfBackground(X, i, edgePos, 1));
  }
  motif.w = w;

  weights[kKeep] -= backC;
  weights[ext] += weights[kKeep];
  for (int b = 0; b < 4; b++) {
    const double t = withPseudo ? counts[b] + allCons.pseudo : counts[b];
    weights[ext] += t * lnCheck(t);
    totalt += t;
  }
  weights[ext] -= totalt * lnCheck(totalt);
  weights[ext] -= backNew;
  weights[shrinkIndex(end)] = 0;
}

// Replaces the stored background of sequence i's site by that of its
// current window, keeping totDenom in step.
void refreshBackground(const FASTA &X, modelStruct &eModel, int mot, int i) {
  eModel.totDenom -= lnCheck(eModel.zDenom[i][mot]);
  eModel.zDenom[i][mot] = scorePieceByTable(eModel, mot, i, eModel.z[i][mot], X);
  eModel.totDenom += lnCheck(eModel.zDenom[i][mot]);
}

void applyExtend(const FASTA &X, modelStruct &eModel, int mot,
                 const structForAllConstants &allCons, End end) {
  eModel.motifs[mot].w += 1;
  for (int i = 0; i < eModel.numOfSequences; i++) {
    if (eModel.z[i][mot] < 0) continue;
    if (end == End::left) eModel.z[i][mot] -= 1;
    if (pieceContainsNorOverlaps(X, eModel, i, mot) != 0) {
      // The site cannot grow, so this sequence loses the motif.
      clearSite(eModel, i, mot);
      siteLost(eModel, eModel.I[i], mot);
    } else {
      refreshBackground(X, eModel, mot, i);
    }
  }
  computeCountsMotif(X, eModel, mot, allCons);
}

void applyShrink(const FASTA &X, modelStruct &eModel, int mot,
                 const structForAllConstants &allCons, End end) {
  if (eModel.motifs[mot].w <= eModel.minW) {
    if (end == End::left) {
      std::fprintf(stdout, "widthr is small\n");
    } else {
      fatalMessage(stdout, "widthr is small: this should not have happened\n");
    }
  }
  eModel.motifs[mot].w -= 1;
  // A shortened window always holds, so no placement test is needed.
  for (int i = 0; i < eModel.numOfSequences; i++) {
    if (eModel.z[i][mot] < 0) continue;
    if (end == End::left) eModel.z[i][mot] += 1;
    refreshBackground(X, eModel, mot, i);
  }
  computeCountsMotif(X, eModel, mot, allCons);
}

int applyOption(const FASTA &X, modelStruct &eModel, int mot,
                const structForAllConstants &allCons, End end, int option) {
  if (option == kKeep) return 0;
  if (option == extendIndex(end))
    applyExtend(X, eModel, mot, allCons, end);
  else
    applyShrink(X, eModel, mot, allCons, end);
  return 1;
}

int sampleEnd(const FASTA &X, modelStruct &eModel, int mot, const structForAllConstants &allCons,
              seedWord &seeds, End end) {
  const countStruct &motif = eModel.motifs[mot];
  if (isEmptyMotif(motif, allCons)) return 0;
  if (allCons.minsites > motifSites(motif, allCons)) return 0;
  double weights[3];
  logWeights(X, eModel, mot, allCons, end, true, weights);
  int start, stop;
  allowedRange(eModel, motif.w, end, start, stop);
  normalizeWeights(weights + start, stop - start);
  for (int o = 0; o < 3; o++)
    if (o < start || o >= stop) weights[o] = 0;
  const double sum = weights[0] + weights[1] + weights[2];
  if (sum == 0) fatalMessage(stdout, "sum of weights in motif width is 0");
  const int option = weightedDraw(weights, 3, sum, seeds);
  return applyOption(X, eModel, mot, allCons, end, option);
}

int trimEnd(const FASTA &X, modelStruct &eModel, int mot, const structForAllConstants &allCons,
            End end, bool withPseudo) {
  const countStruct &motif = eModel.motifs[mot];
  if (isEmptyMotif(motif, allCons)) return 0;
  double weights[3];
  logWeights(X, eModel, mot, allCons, end, withPseudo, weights);
  int start, stop;
  allowedRange(eModel, motif.w, end, start, stop);
  // Strictly larger wins, so ties go to the lower index.
  int choice = start;
  double best = weights[start];
  for (int o = start + 1; o < stop; o++)
    if (weights[o] > best) {
      best = weights[o];
      choice = o;
    }
  return applyOption(X, eModel, mot, allCons, end, choice);
}

}  // namespace

double normalizeWeights(double *weights, int n) {
  // Centred on the largest log weight: the largest becomes 1, so the sum is
  // at least 1 and nothing overflows however far the weights spread.
  double max = weights[0];
  for (int i = 1; i < n; i++)
    if (weights[i] > max) max = weights[i];
  double sum = 0;
  for (int i = 0; i < n; i++) {
    weights[i] = std::exp(weights[i] - max);
    sum += weights[i];
  }
  return sum;
}

int sampleLeftEnd(const FASTA &X, modelStruct &eModel, int mot,
                  const structForAllConstants &allCons, seedWord &seeds) {
  return sampleEnd(X, eModel, mot, allCons, seeds, End::left);
}

int sampleRightEnd(const FASTA &X, modelStruct &eModel, int mot,
                   const structForAllConstants &allCons, seedWord &seeds) {
  return sampleEnd(X, eModel, mot, allCons, seeds, End::right);
}

int trimLeftEnd(const FASTA &X, modelStruct &eModel, int mot, const structForAllConstants &allCons) {
  return trimEnd(X, eModel, mot, allCons, End::left, true);
}

int trimRightEnd(const FASTA &X, modelStruct &eModel, int mot,
                 const structForAllConstants &allCons) {
  // The right-end greedy move weighs its new column without the pseudocount.
  return trimEnd(X, eModel, mot, allCons, End::right, false);
}
