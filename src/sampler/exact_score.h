// The exact collapsed score (--exact): the log joint of the sites and the
// programs with every frequency integrated out under its Dirichlet
// pseudocounts, the model whose conditionals the site and program moves
// draw from.
//
//   E = sum over non-empty motifs k, columns j:
//         lnG(4a) - 4 lnG(a) + sum_b lnG(c_bj) - lnG(T_k)
//     - totDenom - sum over present sites (i, k) of ln L'_i
//     + sum over program slots j, motif slots k:
//         lnG(aA + aP) - lnG(aA) - lnG(aP) + lnG(A_jk) + lnG(P_jk) - lnG(A_jk + P_jk)
//     + lnG(r g) - r lnG(g) + sum_j lnG(gamma_j) - lnG(N + r g)
//
// Unlike the plain score, every column, motif and program pays for the
// pseudocounts it spreads over, so a model that the data do not need scores
// lower. Every count is a pseudocount plus a whole number of sites or
// sequences, so lnG is read from tables of lnG(x + n) built once per run by
// steps of ln(x + n): a move changes its terms by table steps, no lgamma is
// taken after start-up, and a model scores the same whatever moves led to it.
#pragma once

#include <vector>

#include "model/model.h"
#include "sampler/posterior.h"
#include "sequence/fasta.h"

struct structForAllConstants;

// lnG(x + n) - lnG(x) for n = 0 .. size - 1: every term of E is such a
// rise over its pseudocount's own lnG, whose constants cancel, so an empty
// column, cell or program gives exactly 0.
class lnGammaRise {
 public:
  lnGammaRise() = default;
  lnGammaRise(double x, int size);
  // lnG(count) - lnG(x), count being x plus a whole number (to rounding).
  double operator()(double count) const;

 private:
  double x_ = 0;
  std::vector<double> values_;
};

// The tables of one run: its pseudocounts, its number of sequences.
struct exactTables {
  lnGammaRise column;   // x = pseudo
  lnGammaRise total;    // x = 4 pseudo
  lnGammaRise absent;   // x = pseudoA
  lnGammaRise present;  // x = pseudoP
  lnGammaRise state;    // x = pseudoA + pseudoP
  lnGammaRise program;  // x = pseudoGamma
  std::vector<double> lnL;  // ln L' of each sequence
  double programPrior = 0;  // lnG(r g) - lnG(N + r g)
  int numOfSequences = -1;

  exactTables() = default;
  exactTables(const FASTA &X, const structForAllConstants &allCons);

  // Builds the tables for X once, when the settings ask for the exact score.
  void prepare(const FASTA &X, const structForAllConstants &allCons);
};

// E of a consistent model.
double exactPosterior(const FASTA &X, const modelStruct &eModel,
                      const structForAllConstants &allCons, const exactTables &tables);

// The score that decides under the settings: E with --exact (tables
// prepared), else fullPosterior.
double scoreModel(const FASTA &X, const modelStruct &eModel, const structForAllConstants &allCons,
                  const exactTables &tables);
// The same, the plain score reusing the terms it keeps.
double scoreModel(const FASTA &X, const modelStruct &eModel, const structForAllConstants &allCons,
                  const exactTables &tables, posteriorTerms &terms);

// The part of E that one column of counts c[0..3] with total T gives.
double exactColumnTerm(const double c[4], double T, const structForAllConstants &allCons);


// lnG(x) without touching the process-wide sign of lgamma.
double lnGamma(double x);
