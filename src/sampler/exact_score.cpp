// The exact collapsed score, from tabulated lnG of its counts.
#include "sampler/exact_score.h"

#include <cmath>

#include "common/settings.h"
#include "sampler/posterior.h"

// Uses lgamma_r because plain lgamma may store the sign in a global shared by threads. The sign is
// dropped: for the positive arguments used here the gamma function is positive.
double lnGamma(double x) {
  int sign = 0;
  return lgamma_r(x, &sign);
}

// Entry n holds lnG(x + n) - lnG(x), so no lookup needs the gamma function. For x = 0.5 the table
// starts 0, ln 0.5, ln 0.5 + ln 1.5.
lnGammaRise::lnGammaRise(double x, int size) : x_(x), values_(size > 0 ? size : 1) {
  // lnG(x + n + 1) = lnG(x + n) + ln(x + n): a count that grows by one adds
  // the log of its old value.
  values_[0] = 0;
  for (size_t n = 1; n < values_.size(); n++)
    values_[n] = values_[n - 1] + std::log(x + static_cast<double>(n - 1));
}

double lnGammaRise::operator()(double count) const {
  // Rounding absorbs the small error a count gathers when its pseudocount is added and subtracted.
  const double n = std::nearbyint(count - x_);
  // Counts of a consistent model stay in the table; anything else is
  // computed, never read out of bounds.
  if (n >= 0 && n < static_cast<double>(values_.size())) return values_[static_cast<size_t>(n)];
  return lnGamma(count) - lnGamma(x_);
}

exactTables::exactTables(const FASTA &X, const structForAllConstants &allCons)
    : numOfSequences(X.num) {
  // No count exceeds its pseudocount by more than the number of sequences.
  const int size = X.num + 1;
  column = lnGammaRise(allCons.pseudo, size);
  total = lnGammaRise(4 * allCons.pseudo, size);
  absent = lnGammaRise(allCons.pseudoA, size);
  present = lnGammaRise(allCons.pseudoP, size);
  state = lnGammaRise(allCons.pseudoA + allCons.pseudoP, size);
  program = lnGammaRise(allCons.pseudoGamma, size);
  lnL.resize(X.num);
  for (int i = 0; i < X.num; i++) lnL[i] = std::log(lPrime(X, i));
  // Depends on the number of sequences and the settings but not on the model's state, so it is
  // worked out once here.
  const double rg = allCons.r * allCons.pseudoGamma;
  programPrior = lnGamma(rg) - lnGamma(X.num + rg);
}

void exactTables::prepare(const FASTA &X, const structForAllConstants &allCons) {
  // Only the number of sequences is compared; while it stays the same the existing tables are
  // kept.
  if (allCons.exact == 1 && numOfSequences != X.num) *this = exactTables(X, allCons);
}

double scoreModel(const FASTA &X, const modelStruct &eModel, const structForAllConstants &allCons,
                  const exactTables &tables) {
  if (allCons.exact == 1) return exactPosterior(X, eModel, allCons, tables);
  return fullPosterior(X, eModel, allCons);
}

double scoreModel(const FASTA &X, const modelStruct &eModel, const structForAllConstants &allCons,
                  const exactTables &tables, posteriorTerms &terms) {
  // The exact score leaves terms untouched, so a caller must not read them in that mode.
  if (allCons.exact == 1) return exactPosterior(X, eModel, allCons, tables);
  return fullPosterior(X, eModel, allCons, terms);
}

double exactColumnTerm(const double c[4], double T, const structForAllConstants &allCons) {
  // The counts include their pseudocounts. A column without sites has c = a throughout and T = 4a,
  // and its term is 0.
  const double a = allCons.pseudo;
  return lnGamma(4 * a) - 4 * lnGamma(a) + lnGamma(c[0]) + lnGamma(c[1]) + lnGamma(c[2]) +
         lnGamma(c[3]) - lnGamma(T);
}

double exactPosterior(const FASTA &, const modelStruct &eModel,
                      const structForAllConstants &allCons, const exactTables &t) {
  double motifs = 0;
  for (const countStruct &motif : eModel.motifs) {
    if (isEmptyMotif(motif, allCons)) continue;
    double columns = 0;
    for (int j = 0; j < motif.w; j++)
      for (int b = 0; b < 4; b++) columns += t.column(motif.counts[b][j]);
    // Every column of a motif has the same total, so one lookup is multiplied by the width.
    motifs += columns - motif.w * t.total(motif.total);
  }

  double sites = 0;
  for (int i = 0; i < eModel.numOfSequences; i++) sites += eModel.totMotifs[i] * t.lnL[i];

  double presence = 0, programs = t.programPrior;
  for (int j = 0; j < eModel.numOfRegProgs; j++) {
    programs += t.program(eModel.gammaCounts[j]);
    const double *VA = eModel.VAcounts[j];
    const double *VP = eModel.VPcounts[j];
    // Empty motifs are not skipped here, unlike in the motif part. With both pseudocounts 1, one
    // sequence with the motif and one without give 0 + 0 - ln 6.
    for (int k = 0; k < eModel.numOfMotifs; k++)
      presence += t.absent(VA[k]) + t.present(VP[k]) - t.state(VA[k] + VP[k]);
  }
  // totDenom is read as the model holds it, so it has to be kept in step with the sites before
  // scoring.
  return motifs - eModel.totDenom - sites + presence + programs;
}
