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
#include "sampler/exact_score.h"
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

// Visits every present site of motif mot in increasing order of sequence as
// visit(i, extendable, newPos, edgePos): whether the site can grow at this
// end, the position an extension adds and the site's edge position.
template <typename Visit>
void surveyEnd(const FASTA &X, modelStruct &eModel, int mot, End end, Visit &&visit) {
  countStruct &motif = eModel.motifs[mot];
  const int w = motif.w;
  // The right end tests the grown window at its own start for every site.
  if (end == End::right) motif.w = w + 1;
  for (int i = 0; i < eModel.numOfSequences; i++) {
    const int zi = eModel.z[i][mot];
    if (zi < 0) continue;
    if (end == End::left) {
      eModel.z[i][mot] = zi - 1;
      const bool extendable = pieceContainsNorOverlaps(X, eModel, i, mot) == 0;
      eModel.z[i][mot] = zi;
      visit(i, extendable, zi - 1, zi);
    } else {
      visit(i, pieceContainsNorOverlaps(X, eModel, i, mot) == 0, zi + w, zi + w - 1);
    }
  }
  motif.w = w;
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
// `total` in every column.
double columnsTerm(const countStruct &motif, int w, double total,
                   const structForAllConstants &allCons) {
  double sum = 0;
  for (int j = 0; j < w; j++) {
    const double c[4] = {motif.counts[0][j], motif.counts[1][j], motif.counts[2][j],
                         motif.counts[3][j]};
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
void exactLogWeights(const FASTA &X, modelStruct &eModel, int mot,
                     const structForAllConstants &allCons, End end, double weights[3]) {
  countStruct &motif = eModel.motifs[mot];
  const int w = motif.w;
  const int edgeColumn = end == End::left ? 0 : w - 1;
  double backC = 0, backNew = 0, leaving = 0;
  double counts[4] = {0, 0, 0, 0};
  int gone = 0;
  const double edge[4] = {motif.counts[0][edgeColumn], motif.counts[1][edgeColumn],
                          motif.counts[2][edgeColumn], motif.counts[3][edgeColumn]};

  // A site that cannot grow is taken out of the motif's counts and its
  // program's presence count while the others are surveyed, and put back
  // below. Every such count holds the site, so it is at least 1 and the
  // subtraction and the addition of 1 are exact: the model comes back bit
  // for bit.
  auto takeOut = [&](int i, double step) {
    const int zi = eModel.z[i][mot];
    for (int j = 0; j < w; j++) motif.counts[X.seq[i][zi + j]][j] += step;
    eModel.VPcounts[eModel.I[i]][mot] += step;
  };
  surveyEnd(X, eModel, mot, end, [&](int i, bool extendable, int newPos, int edgePos) {
    backC += lnCheck(tableOfBackground(X, i, edgePos, 1));
    if (extendable) {
      counts[X.seq[i][newPos]] += 1;
      backNew += lnCheck(tableOfBackground(X, i, newPos, 1));
      return;
    }
    // Presence: (A, P) becomes (A + 1, P - 1), A read from the program's
    // size since only P is lowered as its sites leave.
    const int p = eModel.I[i];
    const double P = eModel.VPcounts[p][mot];
    const double A = (eModel.gammaCounts[p] - allCons.pseudoGamma) + allCons.pseudoA +
                     allCons.pseudoP - P;
    leaving += std::log(A) - std::log(P - 1);
    leaving += lnCheck(eModel.zDenom[i][mot]) + std::log(lPrime(X, i));
    takeOut(i, -1);
    gone++;
  });

  const double total = motif.total;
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
    const double after =
        kept ? columnsTerm(motif, w, left, allCons) + exactColumnTerm(column, left, allCons) : 0;
    surveyEnd(X, eModel, mot, end, [&](int i, bool extendable, int, int) {
      if (!extendable) takeOut(i, +1);
    });
    change = after - columnsTerm(motif, w, total, allCons);
  }
  weights[extendIndex(end)] = change - backNew + leaving;
  weights[kKeep] = 0;
  weights[shrinkIndex(end)] = backC - exactColumnTerm(edge, total, allCons);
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

// The three log weights of one end under the score in use, and the range
// [start, stop) of the options allowed at the motif's width.
void endLogWeights(const FASTA &X, modelStruct &eModel, int mot,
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

void extendMotifEnd(const FASTA &X, modelStruct &eModel, int mot,
                    const structForAllConstants &allCons, bool left) {
  applyExtend(X, eModel, mot, allCons, left ? End::left : End::right);
}

void shrinkMotifEnd(const FASTA &X, modelStruct &eModel, int mot,
                    const structForAllConstants &allCons, bool left) {
  applyShrink(X, eModel, mot, allCons, left ? End::left : End::right);
}

int trimLeftEnd(const FASTA &X, modelStruct &eModel, int mot, const structForAllConstants &allCons) {
  return trimEnd(X, eModel, mot, allCons, End::left, true);
}

int trimRightEnd(const FASTA &X, modelStruct &eModel, int mot,
                 const structForAllConstants &allCons) {
  // The right-end greedy move weighs its new column without the pseudocount.
  return trimEnd(X, eModel, mot, allCons, End::right, false);
}
