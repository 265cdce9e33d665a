// The several-motif seeded search: shuffles once, then rounds of search and
// masking on the input.
#include "search/seeded_motifs.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>

#include "common/seeds.h"
#include "common/settings.h"
#include "search/extreme_value.h"
#include "search/low_complexity.h"
#include "search/motif_search.h"
#include "search/shuffle.h"

namespace {

// Every width and site count an alignment is made at.
struct Grid {
  std::vector<int> widths;
  std::vector<std::vector<int>> siteCounts;  // per width
  int alignments() const {
    int n = 0;
    for (const std::vector<int> &k : siteCounts) n += static_cast<int>(k.size());
    return n;
  }
};

Grid gridFor(const CodeSequences &seqs, const structForAllConstants &allCons) {
  Grid grid;
  for (int w : kSeededWidths) {
    w = std::clamp(w, allCons.minw, allCons.maxw);
    if (std::find(grid.widths.begin(), grid.widths.end(), w) != grid.widths.end()) continue;
    const int holding = sequencesWithAWindow(seqs, w);
    std::vector<int> counts;
    for (double share : kSeededShares) {
      const int k = static_cast<int>(std::lround(share * holding));
      if (k < kSeededFewestSites || std::find(counts.begin(), counts.end(), k) != counts.end())
        continue;
      counts.push_back(k);
    }
    if (counts.empty()) continue;
    grid.widths.push_back(w);
    grid.siteCounts.push_back(counts);
  }
  return grid;
}

// Runs job(0) .. job(n - 1) on up to `threads` threads.
void spread(int n, int threads, const std::function<void(int)> &job) {
  const int workers = std::max(1, std::min(threads, n));
  auto work = [&](int first) {
    for (int t = first; t < n; t += workers) job(t);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < workers; t++) pool.emplace_back(work, t);
  work(0);
  for (std::thread &t : pool) t.join();
}

// The alignments of every width and site count of the grid in one set.
using GridAlignments = std::vector<std::vector<SeededAlignment>>;

struct Searcher {
  const Grid &grid;
  bool bothStrands;
  std::array<double, 4> background;
  MotifSearchPlan plan;

  // The alignments of width grid.widths[wi]; the draws depend only on
  // `start`, whichever thread makes them.
  std::vector<SeededAlignment> atWidth(const ScanSequences &seqs,
                                       const std::vector<Word> &patterns, std::size_t wi,
                                       unsigned int start) const {
    seedWord seeds(searchWidthSeed(start, static_cast<int>(wi)));
    return strongestAlignments(seqs, bothStrands, background, grid.widths[wi],
                               grid.siteCounts[wi], patterns, plan, seeds);
  }

  std::vector<Word> patterns(const ScanSequences &seqs) const {
    return overRepresentedPatterns(seqs, plan.half, plan.maxGap, plan.patternSeeds);
  }
};

// The core of an alignment as a motif of its own: its counts, its sites
// moved to the core's columns; at least -w columns.
seededMotif coreMotif(const SeededAlignment &found, int w, const structForAllConstants &allCons) {
  MotifCore core = informativeCore(found.counts);
  while (core.last - core.first + 1 < allCons.minw && core.last - core.first + 1 < w) {
    if (core.first > 0) core.first--;
    if (core.last - core.first + 1 < allCons.minw && core.last < w - 1) core.last++;
  }
  seededMotif motif;
  motif.width = core.last - core.first + 1;
  motif.alignment.score = found.score;
  motif.alignment.counts = coreColumns(found.counts, core);
  for (const AlignedSite &site : found.sites) {
    AlignedSite moved = site;
    moved.pos = site.reverse ? site.pos + w - 1 - core.last : site.pos + core.first;
    motif.alignment.sites.push_back(moved);
  }
  return motif;
}

// The score of a site under a table.
double siteScore(const CodeSequences &seqs, const ColumnMatrix &table, const AlignedSite &site) {
  const int w = static_cast<int>(table.size());
  const std::vector<unsigned char> &s = seqs[site.seq];
  double score = 0;
  for (int j = 0; j < w; j++)
    score += site.reverse ? table[j][3 - s[site.pos + w - 1 - j]] : table[j][s[site.pos + j]];
  return score;
}

// The weakest score of the alignment's sites under its own log-odds.
double weakestSite(const CodeSequences &seqs, const ColumnMatrix &table,
                   const std::vector<AlignedSite> &sites) {
  double weakest = INFINITY;
  for (const AlignedSite &site : sites) weakest = std::min(weakest, siteScore(seqs, table, site));
  return weakest;
}

// Sequences of more than two pieces' length cut into pieces of about
// kSeededPieceBases: a long sequence holds several sites of a motif, and
// its best window alone would stand for all of them.
CodeSequences cutIntoPieces(const CodeSequences &all) {
  CodeSequences pieces;
  for (const std::vector<unsigned char> &s : all) {
    const long long n = static_cast<long long>(s.size());
    const long long count = n > 2 * kSeededPieceBases ? (n + kSeededPieceBases / 2) / kSeededPieceBases : 1;
    for (long long c = 0; c < count; c++)
      pieces.emplace_back(s.begin() + c * n / count, s.begin() + (c + 1) * n / count);
  }
  return pieces;
}

// The lowest score at which the pieces of the input reaching it most
// outnumber the pieces of the shuffles (per shuffle) reaching it: below it,
// a piece's best window is as likely chance as a site.
double siteThreshold(const ScanSequences &seqs, const std::vector<ScanSequences> &shuffles,
                     const ColumnMatrix &table, bool bothStrands) {
  std::vector<std::pair<double, double>> scores;  // score, +1 input or -1/shuffles
  for (const ScoredWindow &win : seqs.bestWindows(table, bothStrands)) scores.emplace_back(win.score, 1.0);
  const double weight = -1.0 / static_cast<double>(shuffles.size());
  for (const ScanSequences &shuffled : shuffles)
    for (const ScoredWindow &win : shuffled.bestWindows(table, bothStrands))
      scores.emplace_back(win.score, weight);
  std::sort(scores.begin(), scores.end(), std::greater<>());
  double excess = 0, most = 0, threshold = INFINITY;
  for (std::size_t i = 0; i < scores.size(); i++) {
    excess += scores[i].second;
    const bool last = i + 1 == scores.size() || scores[i + 1].first < scores[i].first;
    if (last && excess > most) {
      most = excess;
      threshold = scores[i].first;
    }
  }
  return threshold;
}

// The motif's sites in the input: the best window of every sequence that
// reaches the threshold under its table, masked there once taken.
void placeSites(seededMotif &motif, const ColumnMatrix &table, double threshold,
                ScanSequences &input, bool bothStrands) {
  std::vector<ScoredWindow> taken;
  for (const ScoredWindow &win : input.bestWindows(table, bothStrands))
    if (win.score >= threshold) taken.push_back(win);
  motif.alignment.counts = input.countWindows(taken, motif.width);
  motif.alignment.sites.clear();
  for (const ScoredWindow &win : taken) {
    motif.alignment.sites.push_back({win.seq, win.pos, win.reverse});
    input.mask(win.seq, win.pos, motif.width);
  }
}

// The search in the shuffles of the searched pieces, made once: their
// optima for every width and site count, and the shuffles themselves.
struct ShuffledNull {
  std::vector<GridAlignments> optima;
  std::vector<ScanSequences> shuffles;
  double tested = 0;  // log10 of the alignments compared

  // log10 of the chance that a shuffle's optimum reaches the score, times
  // the alignments compared.
  double log10p(std::size_t wi, std::size_t ki, double score) const {
    std::vector<double> sample;
    for (const GridAlignments &g : optima)
      if (std::isfinite(g[wi][ki].score)) sample.push_back(g[wi][ki].score);
    if (sample.size() < 2 || !std::isfinite(score)) return 0.0;
    return gumbelLog10Tail(fitGumbel(sample), score) + tested;
  }
};

ShuffledNull searchShuffles(const CodeSequences &searched, const Searcher &search,
                            unsigned int first, int threads) {
  ShuffledNull null;
  null.optima.resize(kSeededShuffles);
  null.shuffles.resize(kSeededShuffles);
  null.tested = std::log10(static_cast<double>(search.grid.alignments()));
  spread(kSeededShuffles, threads, [&](int r) {
    seedWord own(shuffleSeed(first, r));
    CodeSequences copy = searched;
    for (std::vector<unsigned char> &s : copy) dinucleotideShuffle(s, own);
    null.shuffles[r] = ScanSequences(std::move(copy));
    const std::vector<Word> patterns = search.patterns(null.shuffles[r]);
    for (std::size_t wi = 0; wi < search.grid.widths.size(); wi++)
      null.optima[r].push_back(search.atWidth(null.shuffles[r], patterns, wi, own.word));
  });
  return null;
}

// The alignment a round keeps: of the widths whose best alignment comes
// within a factor kSeededWidthSlack of the best of all and below the level,
// the narrowest (a wider alignment takes in chance columns beside a motif).
struct Chosen {
  std::size_t width = 0, share = 0;
  double log10p = 0;
};

std::optional<Chosen> chooseAlignment(const GridAlignments &found, const ShuffledNull &null,
                                      double level) {
  std::vector<Chosen> best(found.size());
  for (std::size_t wi = 0; wi < found.size(); wi++) {
    best[wi].width = wi;
    for (std::size_t ki = 0; ki < found[wi].size(); ki++) {
      const double p = null.log10p(wi, ki, found[wi][ki].score);
      if (p < best[wi].log10p) best[wi] = {wi, ki, p};
    }
  }
  double lowest = 0;
  for (const Chosen &c : best) lowest = std::min(lowest, c.log10p);
  for (const Chosen &c : best)
    if (c.log10p < level && c.log10p <= lowest + std::log10(kSeededWidthSlack)) return c;
  return std::nullopt;
}

}  // namespace

std::vector<seededMotif> findSeededMotifs(const FASTA &X, const structForAllConstants &allCons) {
  std::vector<seededMotif> motifs;
  if (allCons.seededStarts <= 0 || X.num < 2) return motifs;
  const CodeSequences all = forwardSequences(X);
  const CodeSequences searched = evenlySpacedSequences(cutIntoPieces(all), kSeededMotifsBases);
  const Grid grid = gridFor(searched, allCons);
  if (grid.widths.empty()) return motifs;
  const bool bothStrands = allCons.rev == 1;
  MotifSearchPlan plan;
  // Random windows start the search where the input is small; a large one
  // has enough of a motif's sites for the over-represented patterns to seed
  // it.
  double bases = 0;
  for (const std::vector<unsigned char> &s : searched) bases += static_cast<double>(s.size());
  plan.windowSeeds = std::min({plan.windowSeeds, allCons.seededStarts,
                               static_cast<int>(kSeededWindowBases / std::max(bases, 1.0))});
  const Searcher search{grid, bothStrands, baseFrequencies(searched, bothStrands), plan};
  const unsigned int first = seededMotifsSeed(allCons.seed);
  const ShuffledNull null = searchShuffles(searched, search, first, allCons.threads);
  const double level = std::log10(kSeededMotifLevel);

  ScanSequences seqs(searched);
  ScanSequences input(all);  // where the motifs' sites are placed
  // No more motifs than a model has slots for.
  const int most = std::min(kSeededMotifsMost, allCons.m);
  int real = 0, repeats = 0;
  for (int round = 0; real < most && repeats < kSeededLowComplexityMost; round++) {
    const std::vector<Word> patterns = search.patterns(seqs);
    GridAlignments found(grid.widths.size());
    const unsigned int roundStart = searchRoundSeed(first, round);
    spread(static_cast<int>(grid.widths.size()), allCons.threads,
           [&](int wi) { found[wi] = search.atWidth(seqs, patterns, wi, roundStart); });
    const std::optional<Chosen> chosen = chooseAlignment(found, null, level);
    if (!chosen) break;
    const SeededAlignment &top = found[chosen->width][chosen->share];
    const int w = grid.widths[chosen->width];

    // Its sites are the windows of its core that reach the threshold; they
    // and the alignment's own are masked for the next round.
    seededMotif motif = coreMotif(top, w, allCons);
    motif.log10p = chosen->log10p;
    // A repeat's sites lie in longer runs of it: the whole run is masked, so
    // that its rest comes back as no motif of its own.
    const bool repeat = lowComplexityMotif(motif.alignment.counts);
    const int period = repeatPeriod(motif.alignment.counts);
    auto maskWindow = [&](ScanSequences &where, int seq, int pos, int width) {
      const std::pair<int, int> run =
          repeat ? repeatRun(where.codes()[seq], pos, width, period) : std::make_pair(pos, pos + width);
      where.mask(seq, run.first, run.second - run.first);
    };
    const ColumnMatrix table = logOdds(motif.alignment.counts, search.background);
    double threshold = siteThreshold(seqs, null.shuffles, table, bothStrands);
    if (!std::isfinite(threshold)) threshold = weakestSite(searched, table, motif.alignment.sites);
    for (const ScoredWindow &win : seqs.windowsAbove(table, bothStrands, threshold))
      maskWindow(seqs, win.seq, win.pos, motif.width);
    for (const AlignedSite &site : top.sites) maskWindow(seqs, site.seq, site.pos, w);
    placeSites(motif, table, threshold, input, bothStrands);
    motif.lowComplexity = repeat || lowComplexityMotif(motif.alignment.counts);
    (motif.lowComplexity ? repeats : real)++;
    // A motif whose windows earlier motifs took is not one of its own.
    if (static_cast<int>(motif.alignment.sites.size()) >= kSeededFewestSites)
      motifs.push_back(std::move(motif));
  }
  return motifs;
}
