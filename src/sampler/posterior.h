// The full log posterior of a model and the window product under a motif.
#pragma once

#include <cstdint>
#include <vector>

#include "model/model.h"

struct structForAllConstants;

// The posterior's program terms, kept with the counts they were computed
// from. Between two evaluations a move changes the counts of one or two
// programs, so a program's row whose counts all have the same bits keeps its
// sum, found by comparing the row's counts as blocks; in a row that changed,
// a term whose counts kept their bits is reused instead of recomputed (each
// pair term takes three logarithms). The presence part is the sum of the
// rows' sums in program order, so a kept evaluation gives the same bits as a
// fresh one.
struct posteriorTerms {
  // [j * motifs + k]: the counts the terms of row j were made from, and the terms.
  std::vector<double> A, P;
  std::vector<double> absent, present, both;
  std::vector<double> gamma, gammaTerm;  // [j]
  std::vector<char> rowKnown;            // [j]: row j's terms and sum were made
  std::vector<double> rowSums;           // [j]
  // The counts are a pseudocount plus a number of sequences, so few values
  // recur across programs, motifs and moves: each term of a count x is kept
  // by x's bits in the slot of its integer part, one table per term.
  struct countTerm {
    std::uint64_t x = 0xbff0000000000000;  // bits of the count (-1: none yet)
    double term = 0;
  };
  std::vector<countTerm> absentTerms, presentTerms, bothTerms, gammaTerms;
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
