// The significance of a motif and of the seeded search's alignment: the
// searches repeated in dinucleotide shuffles, and the tail of their optima.
#include "search/significance.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "common/seeds.h"
#include "search/extreme_value.h"
#include "search/shuffle.h"

namespace {

// The sequences a motif is judged on and its sites among them: all of them,
// or above search.bases an evenly spaced sample and the motif's sites at its
// share.
struct Judged {
  bool isSample = false;
  CodeSequences sample;
  int sites = 0;
};

Judged judgedSequences(const CodeSequences &all, int sites, const NullSearch &search) {
  Judged judged{false, {}, sites};
  double bases = 0;
  for (const std::vector<unsigned char> &s : all) bases += static_cast<double>(s.size());
  if (bases <= static_cast<double>(search.bases)) return judged;
  const double budget = std::max(static_cast<double>(search.bases),
                                 bases * search.fewestSites / static_cast<double>(sites));
  judged.sample = evenlySpacedSequences(all, budget);
  judged.isSample = judged.sample.size() < all.size();
  const double share = static_cast<double>(judged.sample.size()) / static_cast<double>(all.size());
  judged.sites = std::max(2, static_cast<int>(std::lround(sites * share)));
  return judged;
}

}  // namespace

MotifSignificance motifSignificance(const CodeSequences &all, bool bothStrands,
                                    const ColumnMatrix &counts, int allSites,
                                    const NullSearch &search, seedWord &seeds) {
  MotifSignificance result;
  const int w = static_cast<int>(counts.size());
  if (allSites < 2 || w == 0 || search.shuffles < 2) {
    result.score = alignmentScore(counts, baseFrequencies(all, bothStrands));
    return result;
  }
  const Judged judged = judgedSequences(all, allSites, search);
  const CodeSequences &seqs = judged.isSample ? judged.sample : all;
  const int sites = judged.sites;
  const std::array<double, 4> background = baseFrequencies(seqs, bothStrands);
  // The motif is judged by the optimum the search reaches from it, as the
  // shuffles are: sites that a learning left shifted or astray count as the
  // search realigns them. The counts hold every site, so a sample's score is
  // that optimum alone.
  result.score = judged.isSample ? -INFINITY : alignmentScore(counts, background);
  result.score = std::max(result.score, bestAlignmentFrom(seqs, bothStrands, counts, sites,
                                                          search.iterations, background));

  std::vector<double> optima;
  for (int r = 0; r < search.shuffles; r++) {
    CodeSequences shuffled = seqs;
    for (std::vector<unsigned char> &s : shuffled) dinucleotideShuffle(s, seeds);
    RealignPaths paths;  // the searches in this shuffle share their paths
    double best = bestAlignmentFrom(shuffled, bothStrands, counts, sites, search.iterations,
                                    background, paths);
    // The shuffle's best matches of the motif as starts: where its chance
    // look-alikes lie, the deepest optima near the motif are.
    for (const ColumnMatrix &start :
         bestMatchStarts(shuffled, bothStrands, counts, background, search.starts, sites))
      best = std::max(best, bestAlignmentFrom(shuffled, bothStrands, start, sites,
                                              search.iterations, background, paths));
    for (int t = 0; t < search.starts; t++) {
      int i = 0;
      const int pos = randomWindow(shuffled, w, seeds, i);
      if (pos < 0) continue;
      best = std::max(best, bestAlignmentFrom(shuffled, bothStrands,
                                              windowStart(shuffled[i], pos, w, sites), sites,
                                              search.iterations, background, paths));
    }
    optima.push_back(best);
  }

  const GumbelFit law = fitGumbel(optima);
  result.nullMean = law.mean;
  result.nullSd = law.sd;
  result.log10p = gumbelLog10Tail(law, result.score);
  return result;
}

double strongestAlignmentLog10p(const CodeSequences &seqs, bool bothStrands, double score, int w,
                                int sites, const SeededSearch &search, seedWord &seeds,
                                int threads) {
  // Each shuffle draws from a stream of its own.
  const unsigned int first = static_cast<unsigned int>(nextRandom(seeds));
  std::vector<double> optima(search.shuffles);
  auto shuffleAndSearch = [&](int from, int step) {
    for (int r = from; r < search.shuffles; r += step) {
      seedWord own(shuffleSeed(first, r));
      CodeSequences shuffled = seqs;
      for (std::vector<unsigned char> &s : shuffled) dinucleotideShuffle(s, own);
      optima[r] = strongestAlignment(shuffled, bothStrands, w, sites, search, own).score;
    }
  };
  const int workers = std::max(1, std::min(threads, search.shuffles));
  std::vector<std::thread> pool;
  for (int t = 1; t < workers; t++) pool.emplace_back(shuffleAndSearch, t, workers);
  shuffleAndSearch(0, workers);
  for (std::thread &t : pool) t.join();
  return gumbelLog10Tail(fitGumbel(optima), score);
}

double combinedLog10p(double own, double searched) { return std::max(own, searched); }

double log10Expected(double log10p, int tested) {
  return log10p + std::log10(std::max(tested, 1));
}

bool isSignificant(double log10p, int tested) {
  return log10Expected(log10p, tested) < std::log10(kSignificanceLevel);
}
