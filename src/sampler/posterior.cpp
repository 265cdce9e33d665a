// The full log posterior, from the summary terms the model keeps current,
// and the window product of a motif.
#include "sampler/posterior.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/mathx.h"
#include "common/settings.h"
#include "model/placement.h"

namespace {

// Comparing bits is stricter than ==: 0.0 and -0.0 differ, and a NaN matches itself, so a kept
// term is reused only for exactly the input it was made from.
std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

// Drops every kept term when the pseudocounts or the model's shape changed;
// the count tables are sized when `counts` (a kept evaluation) asks.
void fitTerms(posteriorTerms &terms, const modelStruct &eModel,
              const structForAllConstants &allCons, bool counts) {
  const std::size_t programs = static_cast<std::size_t>(eModel.numOfRegProgs);
  const std::size_t pairs = programs * static_cast<std::size_t>(eModel.numOfMotifs);
  // Every count is at most its pseudocounts plus the number of sequences.
  const double largest = static_cast<double>(eModel.numOfSequences) +
                         std::max(allCons.pseudoA, 0.0) + std::max(allCons.pseudoP, 0.0) +
                         std::max(allCons.pseudoGamma, 0.0) + 2;
  // One slot per integer part, capped at 2^20. With 1000 sequences and pseudocounts 0.5, 0.5 and
  // 1, largest is 1004 and the slots cover counts below 1004. With no slots, countTerm computes
  // each term directly.
  const std::size_t slots =
      counts ? static_cast<std::size_t>(std::min(largest, static_cast<double>(1 << 20))) : 0;
  const bool samePseudocounts = bitsOf(terms.a) == bitsOf(allCons.pseudoA) &&
                                bitsOf(terms.p) == bitsOf(allCons.pseudoP) &&
                                bitsOf(terms.g) == bitsOf(allCons.pseudoGamma);
  if (terms.A.size() == pairs && terms.motifs == eModel.numOfMotifs &&
      terms.rowKnown.size() == programs && samePseudocounts && terms.absentTerms.size() == slots)
    return;
  for (auto *v : {&terms.A, &terms.P, &terms.absent, &terms.present, &terms.both})
    v->assign(pairs, 0.0);
  for (auto *v : {&terms.gamma, &terms.gammaTerm, &terms.rowSums}) v->assign(programs, 0.0);
  // Clearing these flags is what invalidates the rows: evaluate then ignores the zeros just
  // assigned, which could otherwise pass for real counts of 0.
  terms.rowKnown.assign(programs, 0);
  for (auto *table : {&terms.absentTerms, &terms.presentTerms, &terms.bothTerms, &terms.gammaTerms})
    table->assign(slots, posteriorTerms::countTerm());
  terms.motifs = eModel.numOfMotifs;
  terms.a = allCons.pseudoA;
  terms.p = allCons.pseudoP;
  terms.g = allCons.pseudoGamma;
}

// term(x), kept in the table when x has a slot there.
template <typename Term>
double countTerm(std::vector<posteriorTerms::countTerm> &table, double x, Term term) {
  // Written as a negation so that a NaN also takes the direct path and never reaches the cast to
  // an index.
  if (!(x >= 0 && x < static_cast<double>(table.size()))) return term(x);
  posteriorTerms::countTerm &slot = table[static_cast<std::size_t>(x)];
  // A slot holds one count at a time: 3.5 and 3.7 share slot 3 and replace each other, which costs
  // a recomputation but never changes the result.
  if (slot.x != bitsOf(x)) slot = {bitsOf(x), term(x)};
  return slot.term;
}

bool sameBits(const double *a, const double *b, int n) {
  return std::memcmp(a, b, sizeof(double) * static_cast<std::size_t>(n)) == 0;
}

double evaluate(const modelStruct &eModel, const structForAllConstants &allCons,
                posteriorTerms &terms) {
  const double g = allCons.pseudoGamma, a = allCons.pseudoA, p = allCons.pseudoP;
  // The counts already include their pseudocount, so the factor removes it while the logarithm
  // keeps it: g = 1 and x = 4 give 3 * lnCheck(4).
  const auto gammaTerm = [g](double x) { return (x - g) * lnCheck(x); };
  const auto absentTerm = [a](double x) { return (x - a) * lnCheck(x); };
  const auto presentTerm = [p](double x) { return (x - p) * lnCheck(x); };
  const auto bothTerm = [a, p](double x) { return ((x - a) - p) * lnCheck(x); };
  const int K = eModel.numOfMotifs;
  double partBack = -eModel.totDenom;
  double partZsum = 0;
  for (int k = 0; k < K; k++) partZsum += eModel.partZ[k];
  // Each program's row in its own sum, the rows then added in order.
  double partI = 0;
  for (int j = 0; j < eModel.numOfRegProgs; j++) {
    const double *VA = eModel.VAcounts[j];
    const double *VP = eModel.VPcounts[j];
    const std::size_t at = static_cast<std::size_t>(j) * K;
    double *keptA = terms.A.data() + at, *keptP = terms.P.data() + at;
    const double gamma = eModel.gammaCounts[j];
    const bool known = terms.rowKnown[j] != 0;
    if (known && bitsOf(terms.gamma[j]) == bitsOf(gamma) && sameBits(VA, keptA, K) &&
        sameBits(VP, keptP, K)) {
      partI += terms.rowSums[j];
      continue;
    }
    // A row can reach this point through its pair counts alone, and its gamma term then still
    // holds.
    if (!known || bitsOf(terms.gamma[j]) != bitsOf(gamma)) {
      terms.gamma[j] = gamma;
      terms.gammaTerm[j] = countTerm(terms.gammaTerms, gamma, gammaTerm);
    }
    double *absent = terms.absent.data() + at, *present = terms.present.data() + at,
           *both = terms.both.data() + at;
    for (int k = 0; k < K; k++) {
      const double A = VA[k], P = VP[k];
      const bool sameA = known && bitsOf(keptA[k]) == bitsOf(A);
      const bool sameP = known && bitsOf(keptP[k]) == bitsOf(P);
      if (sameA && sameP) continue;
      if (!sameA) absent[k] = countTerm(terms.absentTerms, A, absentTerm);
      if (!sameP) present[k] = countTerm(terms.presentTerms, P, presentTerm);
      // This term depends on the sum A + P, so a change in either count requires it anew.
      both[k] = countTerm(terms.bothTerms, A + P, bothTerm);
      keptA[k] = A;
      keptP[k] = P;
    }
    // The row is summed again from its terms rather than adjusted by differences, which would
    // round differently from a fresh evaluation.
    double rowSum = terms.gammaTerm[j];
    for (int k = 0; k < K; k++) {
      rowSum += absent[k];
      rowSum += present[k];
      rowSum -= both[k];
    }
    terms.rowSums[j] = rowSum;
    // Set only once the row's counts, terms and sum all agree, since the next evaluation relies on
    // them together.
    terms.rowKnown[j] = 1;
    partI += rowSum;
  }
  const double N = static_cast<double>(eModel.numOfSequences);
  partI -= N * lnCheck(N);
  return (partBack + partI) + partZsum;
}

}  // namespace

double fullPosterior(const FASTA &, const modelStruct &eModel,
                     const structForAllConstants &allCons) {
  // No row is known here, so every term is computed and nothing outlives the call.
  posteriorTerms fresh;
  fitTerms(fresh, eModel, allCons, false);
  return evaluate(eModel, allCons, fresh);
}

double fullPosterior(const FASTA &, const modelStruct &eModel,
                     const structForAllConstants &allCons, posteriorTerms &terms) {
  // Must come first, because evaluate indexes the kept arrays without checking their sizes.
  fitTerms(terms, eModel, allCons, true);
  return evaluate(eModel, allCons, terms);
}

double motifProduct(const countStruct &motif, const unsigned char *codes) {
  const double T = motif.total;
  double product = 1.0;
  // Multiplying before dividing fixes the rounding. With T = 10 and counts 4 then 5, the product
  // goes 0.4, then 2 / 10 = 0.2. Each code selects a row of counts, so it must be a valid row
  // index; a width of 0 gives 1.
  for (int j = 0; j < motif.w; j++) product = (motif.counts[codes[j]][j] * product) / T;
  return product;
}
