// Consensus strings of a motif's count matrix, on its own strand and on the
// other.
#include "model/consensus.h"

namespace {

// The consensus letter of one column with frequencies f[A], f[C], f[G], f[T].
char consensusLetter(const double f[4]) {
  static const char upper[] = "ACGT";
  static const char lower[] = "acgt";
  for (int b = 0; b < 4; b++)
    if (f[b] > 0.8) return upper[b];
  for (int b = 0; b < 4; b++)
    if (f[b] > 0.5) return lower[b];
  // Two-base codes in their fixed order of testing.
  static const struct { int a, b; char letter; } pairs[] = {
      {0, 1, 'M'}, {0, 2, 'R'}, {0, 3, 'W'}, {1, 2, 'S'}, {1, 3, 'Y'}, {2, 3, 'K'}};
  for (const auto &pair : pairs)
    if (f[pair.a] + f[pair.b] > 0.9) return pair.letter;
  return 'N';
}

}  // namespace

std::string consensus(const countStruct &motif) {
  std::string text;
  for (int j = 0; j < motif.w; j++) {
    double f[4];
    for (int b = 0; b < 4; b++) f[b] = motif.counts[b][j] / motif.total;
    text.push_back(consensusLetter(f));
  }
  return text;
}

// The other strand: columns right to left, each base in its complement's place.
std::string reverseConsensus(const countStruct &motif) {
  std::string text;
  for (int j = motif.w - 1; j >= 0; j--) {
    double f[4];
    for (int b = 0; b < 4; b++) f[b] = motif.counts[3 - b][j] / motif.total;
    text.push_back(consensusLetter(f));
  }
  return text;
}
