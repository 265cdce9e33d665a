// The full log posterior of a model and the window product under a motif.
#pragma once

#include <cstdint>
#include <vector>

#include "model/model.h"

struct structForAllConstants;

// The posterior's program terms, kept with the counts they were computed
// from. Between two evaluations a move changes the counts of one or two
// programs, so a term whose counts still have the same bits is reused
// instead of recomputed (each pair term takes three logarithms), and so is
// the sum of a program's row whose terms all stayed. The presence part is the
// sum of the rows' sums in program order, so a cached evaluation gives the
// same bits as a fresh one.
struct posteriorTerms {
  struct pairTerm {
    std::uint64_t A = 0, P = 0;  // bits of VAcounts and VPcounts
    double absent = 0, present = 0, both = 0;
    bool known = false;
  };
  struct programTerm {
    std::uint64_t gamma = 0;  // bits of gammaCounts
    double term = 0;
    bool known = false;
  };
  std::vector<pairTerm> pairs;  // [j * motifs + k]
  std::vector<programTerm> programs;
  std::vector<double> rowSums;  // [j]: valid while every term of row j is
  int motifs = 0;
  double a = 0, p = 0, g = 0;  // the pseudocounts the terms were made with
};

// The model's full log posterior, from its summary terms alone: -totDenom,
// the partZ of every motif and the program and presence terms. The second
// form reuses the terms it keeps.
double fullPosterior(const FASTA &X, const modelStruct &eModel,
                     const structForAllConstants &allCons);
double fullPosterior(const FASTA &X, const modelStruct &eModel,
                     const structForAllConstants &allCons, posteriorTerms &terms);

// P_motif of the window whose codes start at `codes`, as the site moves
// define it: the running product multiplied by each column's count and then
// divided by the total, column by column. No placement test.
double motifProduct(const countStruct &motif, const unsigned char *codes);
