// The seeded search of the analysis: the sequences it reads, its alignment
// and the shuffles that judge it.
#include "search/seeded_search.h"

#include <algorithm>
#include <cmath>

#include "common/seeds.h"
#include "common/settings.h"
#include "search/significance.h"

namespace {

// The legacy search's share of the input: kSeededBases for width
// kSeededBasesWidth, in proportion for wider ones.
CodeSequences searchedSequences(const CodeSequences &all, int w) {
  return evenlySpacedSequences(
      all, static_cast<double>(kSeededBases) * kSeededBasesWidth / std::max(w, kSeededBasesWidth));
}

}  // namespace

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
  seedWord seeds(seededSearchSeed(allCons.seed));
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
