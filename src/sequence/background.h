// The per-sequence Markov background and the window table.
#pragma once

#include <vector>

#include "sequence/fasta.h"

// Background probability of every stored position given its context, or -1
// at a code-4 position; one array per sequence.
std::vector<std::vector<double>> getBackground(const FASTA &X,
                                               const structForAllConstants &allCons);

// The same from one model of all the sequences together (--pooled-background):
// a background estimated from a sequence alone learns part of a motif that
// sequence carries (an order-2 model of 300 bases has 48 free parameters),
// which hides weak motifs; pooled, every word also starts from one count.
std::vector<std::vector<double>> getPooledBackground(const FASTA &X,
                                                     const structForAllConstants &allCons);

// The background the settings ask for: pooled or per sequence.
std::vector<std::vector<double>> backgroundFor(const FASTA &X,
                                               const structForAllConstants &allCons);

// The order, 0 to maxOrder, whose pooled Markov model gives the highest
// likelihood to the sequences it was not estimated from: two folds, every
// other sequence in each, one count added to every word. Every order is
// scored at the same positions (those with maxOrder known codes before
// them); codes above 3 are unknown. Ties go to the lower order.
int heldOutOrder(const std::vector<std::vector<unsigned char>> &seqs, int maxOrder);

// Installs the background array as the store's window table for windows of
// up to maxW positions.
void setBackTable(FASTA &X, std::vector<std::vector<double>> backs, int maxW);

// Fills X.logBackSums from X.back: entry p of a sequence is the sum of
// log2 back over positions 0 .. p-1, code-4 positions adding 0. A base
// position whose background is not positive (which the background never
// gives) makes the sums from there on NaN, and the fast weights then stay
// away from that sequence.
void setLogBackSums(FASTA &X);

// tableOfBackground[seq][pos][width - 1]: the left-to-right product of the
// background over the window, or 0 when the window starts before or runs
// past the sequence, covers a code 4 or is wider than the table.
double tableOfBackground(const FASTA &X, int seq, int pos, int width);

// Base-4 number of the length + 1 codes seq[start .. start+length], or -1.
long getIndexInt(const unsigned char *seq, int start, int length);

// Start of the context used at pos for a model of the given order.
int maxPieceWithoutN(const unsigned char *seq, int pos, int order);
