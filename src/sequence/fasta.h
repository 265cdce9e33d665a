// The sequence store and the FASTA reader.
#pragma once

#include <string>
#include <vector>

#include "common/alphabet.h"

struct structForAllConstants;

// The input name that stands for the standard input.
inline constexpr const char kStandardInput[] = "-";

// The input sequences as codes, with what the site moves read per position.
struct FASTA {
  int num = 0;                    // number of records
  std::vector<int> length;        // stored length (2L + 1 with both strands)
  std::vector<int> nonRepLength;  // positions holding a base (2n + 1 with both strands)
  std::vector<std::vector<unsigned char>> seq;  // codes of each sequence
  std::vector<std::string> header;  // header text of each record
  int revFlag = 0;                // 1 when the reverse complement is stored
  std::vector<std::vector<int>> noN;  // run of codes other than 4 starting at each position
  // Background probability of each stored position given its context, -1 at
  // a code-4 position (filled by setBackTable). The window table's values
  // are products over this array (see sequence/background.h).
  std::vector<std::vector<double>> back;
  int maxw = 0;                   // widest window the table answers for
  // With the fast window weights only (filled by setLogBackSums): per
  // sequence, the running sums of log2 back from the start, length + 1 of
  // them, so that a window's log2 background is a difference of two.
  std::vector<std::vector<double>> logBackSums;
};

// L' of a sequence: its nonRepLength, or 1 where that is 0; every division
// by the number of candidate positions uses it.
inline double lPrime(const FASTA &X, int seq) {
  return X.nonRepLength[seq] != 0 ? static_cast<double>(X.nonRepLength[seq]) : 1.0;
}

// Reads `filename` (plain or gzip, "-" the standard input) into a new
// store; ends the process on any failure, an input without sequence text or
// one that is not DNA included.
FASTA readFASTA(const std::string &filename, const structForAllConstants &allCons);

// Fills X.noN[seq] from the codes of the sequence.
void setMaxSequenceWithoutN(FASTA &X, int seq);
