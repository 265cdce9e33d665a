// The seeded search of the analysis: the sequences it reads, its alignment
// and the shuffles that judge it.
#include "search/seeded_search.h"

#include <algorithm>
#include <cmath>

#include "common/settings.h"
#include "search/significance.h"

namespace {

// Evenly spaced sequences of `all` holding at most kSeededBases bases (for
// width kSeededBasesWidth, in proportion for others), at least two.
CodeSequences searchedSequences(const CodeSequences &all, int w) {
  long long bases = 0;
  for (const std::vector<unsigned char> &s : all) bases += static_cast<long long>(s.size());
  const int n = static_cast<int>(all.size());
  const double budget =
      static_cast<double>(kSeededBases) * kSeededBasesWidth / std::max(w, kSeededBasesWidth);
  int keep = n;
  if (static_cast<double>(bases) > budget)
    keep = std::max(2, static_cast<int>(static_cast<double>(n) * budget / static_cast<double>(bases)));
  if (keep >= n) return all;
  CodeSequences some;
  for (int j = 0; j < keep; j++) some.push_back(all[static_cast<long long>(j) * n / keep]);
  return some;
}

// The sequences holding a window of w known bases: one site each.
int sequencesWithAWindow(const CodeSequences &seqs, int w) {
  int count = 0;
  for (const std::vector<unsigned char> &s : seqs) {
    int run = 0;
    for (unsigned char c : s) {
      run = c < 4 ? run + 1 : 0;
      if (run >= w) break;
    }
    count += run >= w;
  }
  return count;
}

}  // namespace

seededMotif findSeededMotif(const FASTA &X, const structForAllConstants &allCons) {
  seededMotif seeded;
  if (allCons.seededStarts <= 0 || X.num < 2) return seeded;
  SeededSearch search;
  search.candidates = allCons.seededStarts;
  const int w = allCons.initw;
  const CodeSequences all = forwardSequences(X);
  const CodeSequences seqs = searchedSequences(all, w);
  const bool bothStrands = allCons.rev == 1;
  const int sites = sequencesWithAWindow(seqs, w);
  // Draws of their own, so that the seeded motif is the same in every run
  // and every part of the analysis.
  seedWord seeds(static_cast<unsigned int>(allCons.seed) * 2654435761u + 7u);
  const SeededAlignment found = strongestAlignment(seqs, bothStrands, w, sites, search, seeds);
  if (found.sites.empty()) return seeded;
  seeded.width = w;
  seeded.log10p = strongestAlignmentLog10p(seqs, bothStrands, found.score, w, sites, search, seeds,
                                           allCons.threads);
  if (seeded.log10p < std::log10(kSeededMotifLevel)) {
    seeded.alignment.score = found.score;
    // Its sites are the best window of every input sequence under it.
    seeded.alignment.sites = bestSites(all, bothStrands, found.counts);
  }
  return seeded;
}
