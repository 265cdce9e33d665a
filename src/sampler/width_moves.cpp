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

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/fatal.h"
#include "common/mathx.h"
#include "common/random.h"
#include "common/settings.h"
#include "model/edits.h"
#include "model/placement.h"
#include "sampler/exact_score.h"
#include "sequence/background.h"

namespace {

using End = motifEnd;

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

// Visits every present site of motif mot in increasing order of sequence as
// visit(i, extendable, newPos, edgePos): whether the site can grow at this
// end, the position an extension adds and the site's edge position.
template <typename Visit>
void surveyEnd(const FASTA &X, const modelStruct &eModel, int mot, End end, Visit &&visit) {
  const int w = eModel.motifs[mot].w;
  for (int i = 0; i < eModel.numOfSequences; i++) {
    const int zi = eModel.z[i][mot];
    if (zi < 0) continue;
    // The grown window: one base more before the site, or after it.
    const int grownStart = end == End::left ? zi - 1 : zi;
    const bool extendable = placementAt(X, eModel, i, mot, grownStart, w + 1) == 0;
    if (end == End::left)
      visit(i, extendable, zi - 1, zi);
    else
      visit(i, extendable, zi + w, zi + w - 1);
  }
}

// The three log weights of one end. withPseudo: whether the new column's
// counts carry the pseudocount.
void logWeights(const FASTA &X, const modelStruct &eModel, int mot,
                const structForAllConstants &allCons, End end, bool withPseudo,
                double weights[3]) {
  const countStruct &motif = eModel.motifs[mot];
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

  surveyEnd(X, eModel, mot, end, [&](int i, bool extendable, int newPos, int edgePos) {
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
  });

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

// The exact score's part for columns 0 .. w-1 of a motif whose counts hold
// `total` in every column; column(j, c) fills c with column j's counts.
template <typename Column>
double columnsTerm(int w, double total, const structForAllConstants &allCons, Column column) {
  double sum = 0;
  for (int j = 0; j < w; j++) {
    double c[4];
    column(j, c);
    sum += exactColumnTerm(c, total, allCons);
  }
  return sum;
}

// The three weights under --exact: the change of the exact score each option
// makes (keep 0). Shrinking drops the edge column and its background from
// every site. Extending adds the new column over the sites that can grow,
// with their new background; every other site leaves the motif with all it
// brought: its bases in every column, its window's background, its 1 / L'
// and its presence in its program.
//
// The sites that leave are taken, in sequence order, out of a copy of the
// motif's columns and out of a count per program of those gone before, as
// if each left in turn; the model is only read. Each such count holds the
// site, so it is at least 1 and every subtraction of 1 is exact. The copies
// are made at the first site that cannot grow, which is rare.
void exactLogWeights(const FASTA &X, const modelStruct &eModel, int mot,
                     const structForAllConstants &allCons, End end, double weights[3]) {
  const countStruct &motif = eModel.motifs[mot];
  const int w = motif.w;
  const int edgeColumn = end == End::left ? 0 : w - 1;
  double backC = 0, backNew = 0, leaving = 0;
  double counts[4] = {0, 0, 0, 0};
  int gone = 0;
  const double edge[4] = {motif.counts[0][edgeColumn], motif.counts[1][edgeColumn],
                          motif.counts[2][edgeColumn], motif.counts[3][edgeColumn]};
  std::vector<std::array<double, 4>> staying;  // the columns without the sites gone
  std::vector<int> goneFrom;                   // per program: its sites gone so far

  surveyEnd(X, eModel, mot, end, [&](int i, bool extendable, int newPos, int edgePos) {
    backC += lnCheck(tableOfBackground(X, i, edgePos, 1));
    if (extendable) {
      counts[X.seq[i][newPos]] += 1;
      backNew += lnCheck(tableOfBackground(X, i, newPos, 1));
      return;
    }
    if (staying.empty()) {
      staying.resize(w);
      for (int j = 0; j < w; j++)
        for (int b = 0; b < 4; b++) staying[j][b] = motif.counts[b][j];
      goneFrom.assign(eModel.numOfRegProgs, 0);
    }
    // Presence: (A, P) becomes (A + 1, P - 1), A read from the program's
    // size since only P is lowered as its sites leave.
    const int p = eModel.I[i];
    const double P = eModel.VPcounts[p][mot] - goneFrom[p];
    const double A = (eModel.gammaCounts[p] - allCons.pseudoGamma) + allCons.pseudoA +
                     allCons.pseudoP - P;
    leaving += std::log(A) - std::log(P - 1);
    leaving += lnCheck(eModel.zDenom[i][mot]) + std::log(lPrime(X, i));
    const int zi = eModel.z[i][mot];
    for (int j = 0; j < w; j++) staying[j][X.seq[i][zi + j]] -= 1;
    goneFrom[p]++;
    gone++;
  });

  const double total = motif.total;
  auto motifColumn = [&](int j, double c[4]) {
    for (int b = 0; b < 4; b++) c[b] = motif.counts[b][j];
  };
  double change;
  const double left = total - gone;
  const double column[4] = {counts[0] + allCons.pseudo, counts[1] + allCons.pseudo,
                            counts[2] + allCons.pseudo, counts[3] + allCons.pseudo};
  if (gone == 0) {
    change = exactColumnTerm(column, total, allCons);
  } else {
    // The counts hold only the sites that stay; a motif left without any
    // gives nothing.
    const bool kept = left - 4 * allCons.pseudo > 0.5;
    auto stayingColumn = [&](int j, double c[4]) {
      for (int b = 0; b < 4; b++) c[b] = staying[j][b];
    };
    const double after = kept ? columnsTerm(w, left, allCons, stayingColumn) +
                                    exactColumnTerm(column, left, allCons)
                              : 0;
    change = after - columnsTerm(w, total, allCons, motifColumn);
  }
  weights[extendIndex(end)] = change - backNew + leaving;
  weights[kKeep] = 0;
  weights[shrinkIndex(end)] = backC - exactColumnTerm(edge, total, allCons);
}

// Makes the chosen option's edit. Shrinking at the width limit cannot be
// chosen, since the limits bar it; the messages stay for a model whose width
// has passed them.
int applyOption(const FASTA &X, modelStruct &eModel, int mot,
                const structForAllConstants &allCons, End end, int option) {
  if (option == kKeep) return 0;
  if (option == extendIndex(end)) {
    extendMotif(X, eModel, mot, end, allCons);
    return 1;
  }
  if (eModel.motifs[mot].w <= eModel.minW) {
    if (end == End::left) {
      std::fprintf(stdout, "widthr is small\n");
    } else {
      fatalMessage(stdout, "widthr is small: this should not have happened\n");
    }
  }
  shrinkMotif(X, eModel, mot, end, allCons);
  return 1;
}

// The three log weights of one end under the score in use, and the range
// [start, stop) of the options allowed at the motif's width.
void endLogWeights(const FASTA &X, const modelStruct &eModel, int mot,
                   const structForAllConstants &allCons, End end, bool withPseudo,
                   double weights[3], int &start, int &stop) {
  if (allCons.exact == 1)
    exactLogWeights(X, eModel, mot, allCons, end, weights);
  else
    logWeights(X, eModel, mot, allCons, end, withPseudo, weights);
  allowedRange(eModel, eModel.motifs[mot].w, end, start, stop);
}

int sampleEnd(const FASTA &X, modelStruct &eModel, int mot, const structForAllConstants &allCons,
              seedWord &seeds, End end) {
  const countStruct &motif = eModel.motifs[mot];
  if (isEmptyMotif(motif, allCons)) return 0;
  if (allCons.minsites > motifSites(motif, allCons)) return 0;
  double weights[3];
  int start, stop;
  endLogWeights(X, eModel, mot, allCons, end, true, weights, start, stop);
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
  int start, stop;
  endLogWeights(X, eModel, mot, allCons, end, withPseudo, weights, start, stop);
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
