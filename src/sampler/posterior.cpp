// The full log posterior, from the summary terms the model keeps current,
// and the window product of a motif.
#include "sampler/posterior.h"

#include <bit>

#include "common/mathx.h"
#include "common/settings.h"
#include "model/placement.h"

namespace {

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

// Drops every kept term when the pseudocounts or the model's shape changed.
void fitTerms(posteriorTerms &terms, const modelStruct &eModel,
              const structForAllConstants &allCons) {
  const std::size_t pairs =
      static_cast<std::size_t>(eModel.numOfRegProgs) * static_cast<std::size_t>(eModel.numOfMotifs);
  if (terms.pairs.size() == pairs && terms.motifs == eModel.numOfMotifs &&
      terms.programs.size() == static_cast<std::size_t>(eModel.numOfRegProgs) &&
      bitsOf(terms.a) == bitsOf(allCons.pseudoA) && bitsOf(terms.p) == bitsOf(allCons.pseudoP) &&
      bitsOf(terms.g) == bitsOf(allCons.pseudoGamma))
    return;
  terms.pairs.assign(pairs, posteriorTerms::pairTerm());
  terms.programs.assign(eModel.numOfRegProgs, posteriorTerms::programTerm());
  terms.rowSums.assign(eModel.numOfRegProgs, 0.0);
  terms.motifs = eModel.numOfMotifs;
  terms.a = allCons.pseudoA;
  terms.p = allCons.pseudoP;
  terms.g = allCons.pseudoGamma;
}

}  // namespace

double fullPosterior(const FASTA &X, const modelStruct &eModel,
                     const structForAllConstants &allCons) {
  posteriorTerms fresh;
  return fullPosterior(X, eModel, allCons, fresh);
}

double fullPosterior(const FASTA &, const modelStruct &eModel,
                     const structForAllConstants &allCons, posteriorTerms &terms) {
  fitTerms(terms, eModel, allCons);
  const double g = allCons.pseudoGamma, a = allCons.pseudoA, p = allCons.pseudoP;
  double partBack = -eModel.totDenom;
  double partZsum = 0;
  for (int k = 0; k < eModel.numOfMotifs; k++) partZsum += eModel.partZ[k];
  // Each program's row in its own sum, the rows then added in order: a row
  // whose terms all stayed keeps its sum.
  double partI = 0;
  for (int j = 0; j < eModel.numOfRegProgs; j++) {
    const double gamma = eModel.gammaCounts[j];
    posteriorTerms::programTerm &pt = terms.programs[j];
    bool rowStayed = pt.known && pt.gamma == bitsOf(gamma);
    if (!rowStayed) pt = {bitsOf(gamma), (gamma - g) * lnCheck(gamma), true};
    const double *VA = eModel.VAcounts[j];
    const double *VP = eModel.VPcounts[j];
    posteriorTerms::pairTerm *row = terms.pairs.data() + static_cast<std::size_t>(j) * terms.motifs;
    for (int k = 0; k < eModel.numOfMotifs; k++) {
      const double A = VA[k], P = VP[k];
      posteriorTerms::pairTerm &t = row[k];
      if (!t.known || t.A != bitsOf(A) || t.P != bitsOf(P)) {
        const double S = A + P;
        t = {bitsOf(A), bitsOf(P), (A - a) * lnCheck(A), (P - p) * lnCheck(P),
             ((S - a) - p) * lnCheck(S), true};
        rowStayed = false;
      }
    }
    if (!rowStayed) {
      double rowSum = pt.term;
      for (int k = 0; k < eModel.numOfMotifs; k++) {
        rowSum += row[k].absent;
        rowSum += row[k].present;
        rowSum -= row[k].both;
      }
      terms.rowSums[j] = rowSum;
    }
    partI += terms.rowSums[j];
  }
  const double N = static_cast<double>(eModel.numOfSequences);
  partI -= N * lnCheck(N);
  return (partBack + partI) + partZsum;
}

double motifProduct(const countStruct &motif, const unsigned char *codes) {
  const double T = motif.total;
  double product = 1.0;
  for (int j = 0; j < motif.w; j++) product = (motif.counts[codes[j]][j] * product) / T;
  return product;
}
