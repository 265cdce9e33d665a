// Dinucleotide shuffles, the realigning search and the tail of its optima.
#include "report/significance.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <thread>

namespace {

// One dinucleotide-preserving shuffle of codes s[0..n) (all in 0..3): a
// random Eulerian walk over the doublet graph from s[0] that ends at s[n-1].
// The last exit of every other vertex is drawn first and kept only when
// those exits lead to s[n-1] without a cycle; the other exits are shuffled.
void shuffleRun(unsigned char *s, int n, seedWord &seeds) {
  if (n < 3) return;
  std::array<std::vector<unsigned char>, 4> exits;
  for (int k = 0; k + 1 < n; k++) exits[s[k]].push_back(s[k + 1]);
  const int last = s[n - 1];
  std::array<int, 4> lastExit{-1, -1, -1, -1};
  for (;;) {
    for (int v = 0; v < 4; v++)
      if (v != last && !exits[v].empty())
        lastExit[v] = randomInt(seeds, static_cast<int>(exits[v].size()));
    bool tree = true;
    for (int v = 0; v < 4 && tree; v++) {
      if (v == last || exits[v].empty()) continue;
      int u = v, steps = 0;
      while (u != last && steps <= 4) {
        u = exits[u][lastExit[u]];
        steps++;
      }
      tree = u == last;
    }
    if (tree) break;
  }
  for (int v = 0; v < 4; v++) {
    std::vector<unsigned char> &e = exits[v];
    if (e.empty()) continue;
    if (v != last) std::swap(e[lastExit[v]], e.back());
    const int free = static_cast<int>(e.size()) - (v != last ? 1 : 0);
    for (int i = free - 1; i > 0; i--) std::swap(e[i], e[randomInt(seeds, i + 1)]);
  }
  std::array<std::size_t, 4> used{0, 0, 0, 0};
  int v = s[0];
  for (int k = 1; k < n; k++) {
    v = exits[v][used[v]++];
    s[k] = static_cast<unsigned char>(v);
  }
}

struct Window {
  double score;
  int seq, pos;
  bool reverse;
};

// The best window of every sequence under the table (either strand when
// asked); sequences without a window of known bases are left out.
std::vector<Window> bestWindows(const CodeSequences &seqs, bool bothStrands,
                                const ColumnMatrix &table) {
  const int w = static_cast<int>(table.size());
  std::vector<Window> best;
  for (int i = 0; i < static_cast<int>(seqs.size()); i++) {
    const std::vector<unsigned char> &s = seqs[i];
    const int n = static_cast<int>(s.size());
    Window top{-INFINITY, i, -1, false};
    int known = 0;  // known bases ending at the current position
    for (int p = 0; p < n; p++) {
      known = s[p] < 4 ? known + 1 : 0;
      if (known < w) continue;
      const int start = p - w + 1;
      double fwd = 0, rev = 0;
      for (int j = 0; j < w; j++) {
        fwd += table[j][s[start + j]];
        if (bothStrands) rev += table[j][3 - s[p - j]];
      }
      if (fwd > top.score) top = {fwd, i, start, false};
      if (bothStrands && rev > top.score) top = {rev, i, start, true};
    }
    if (top.pos >= 0) best.push_back(top);
  }
  return best;
}

ColumnMatrix countWindows(const CodeSequences &seqs, const std::vector<Window> &chosen, int w) {
  ColumnMatrix counts(w, {0, 0, 0, 0});
  for (const Window &win : chosen) {
    const std::vector<unsigned char> &s = seqs[win.seq];
    for (int j = 0; j < w; j++) {
      if (win.reverse)
        counts[j][3 - s[win.pos + w - 1 - j]] += 1;
      else
        counts[j][s[win.pos + j]] += 1;
    }
  }
  return counts;
}

// A random window of w known bases: its start, its sequence in `seq`; -1
// when the drawn sequence is shorter than w or the window holds an unknown
// base.
int randomWindow(const CodeSequences &seqs, int w, seedWord &seeds, int &seq) {
  seq = randomInt(seeds, static_cast<int>(seqs.size()));
  const std::vector<unsigned char> &s = seqs[seq];
  const int n = static_cast<int>(s.size());
  if (n < w) return -1;
  const int pos = randomInt(seeds, n - w + 1);
  if (std::any_of(s.begin() + pos, s.begin() + pos + w, [](unsigned char c) { return c > 3; }))
    return -1;
  return pos;
}

// A start from one window: its bases carry most of the weight of each column.
ColumnMatrix windowStart(const std::vector<unsigned char> &s, int pos, int w, int sites) {
  ColumnMatrix counts(w);
  for (int j = 0; j < w; j++)
    for (int b = 0; b < 4; b++) counts[j][b] = sites * (s[pos + j] == b ? 0.7 : 0.1);
  return counts;
}

// Realigns from `start` until the chosen windows repeat or `iterations`
// rounds are done: the best window of every sequence under the current
// counts, the `sites` best of them, recounted. The best score met; its
// windows in *chosen when asked.
double realign(const CodeSequences &seqs, bool bothStrands, const ColumnMatrix &start, int sites,
               int iterations, const std::array<double, 4> &background,
               std::vector<Window> *chosenWindows) {
  const int w = static_cast<int>(start.size());
  ColumnMatrix counts = start;
  double best = -INFINITY;
  std::vector<std::array<int, 3>> previous;
  for (int it = 0; it < iterations; it++) {
    std::vector<Window> windows = bestWindows(seqs, bothStrands, logOdds(counts, background));
    if (static_cast<int>(windows.size()) < sites) return best;
    std::stable_sort(windows.begin(), windows.end(),
                     [](const Window &a, const Window &b) { return a.score > b.score; });
    windows.resize(sites);
    std::vector<std::array<int, 3>> chosen;
    for (const Window &win : windows) chosen.push_back({win.seq, win.pos, win.reverse ? 1 : 0});
    std::sort(chosen.begin(), chosen.end());
    counts = countWindows(seqs, windows, w);
    const double score = alignmentScore(counts, background);
    if (score > best) {
      best = score;
      if (chosenWindows != nullptr) *chosenWindows = windows;
    }
    if (chosen == previous) break;
    previous = std::move(chosen);
  }
  return best;
}

}  // namespace

ColumnMatrix logOdds(const ColumnMatrix &counts, const std::array<double, 4> &background) {
  ColumnMatrix table(counts.size());
  for (std::size_t j = 0; j < counts.size(); j++) {
    double n = 0;
    for (int b = 0; b < 4; b++) n += std::max(counts[j][b], 0.0);
    for (int b = 0; b < 4; b++)
      table[j][b] = std::log((std::max(counts[j][b], 0.0) + background[b]) / (n + 1.0)) -
                    std::log(background[b]);
  }
  return table;
}

double gumbelLog10p(const std::vector<double> &optima, double score, double *meanOut,
                    double *sdOut) {
  const double k = static_cast<double>(optima.size());
  double mean = std::accumulate(optima.begin(), optima.end(), 0.0) / k;
  double var = 0;
  for (double x : optima) var += (x - mean) * (x - mean);
  var /= (k - 1);
  const double sd = std::sqrt(var);
  if (meanOut != nullptr) *meanOut = mean;
  if (sdOut != nullptr) *sdOut = sd;
  const double beta = std::max(sd, 1e-3 * std::max(1.0, std::fabs(mean))) * std::sqrt(6.0) /
                      std::numbers::pi;
  const double mu = mean - 0.5772156649 * beta;
  const double z = (score - mu) / beta;
  // P(max >= score) = 1 - exp(-exp(-z)); far in the tail that is exp(-z).
  return z > 30 ? -z / std::log(10.0) : std::log10(-std::expm1(-std::exp(-z)));
}

void dinucleotideShuffle(std::vector<unsigned char> &seq, seedWord &seeds) {
  const int n = static_cast<int>(seq.size());
  int k = 0;
  while (k < n) {
    if (seq[k] > 3) {
      k++;
      continue;
    }
    int end = k;
    while (end < n && seq[end] <= 3) end++;
    shuffleRun(seq.data() + k, end - k, seeds);
    k = end;
  }
}

std::array<double, 4> baseFrequencies(const CodeSequences &seqs, bool bothStrands) {
  std::array<double, 4> f{1, 1, 1, 1};  // one of each, so no base has frequency 0
  for (const std::vector<unsigned char> &s : seqs)
    for (unsigned char c : s)
      if (c < 4) {
        f[c] += 1;
        if (bothStrands) f[3 - c] += 1;
      }
  double total = f[0] + f[1] + f[2] + f[3];
  for (double &x : f) x /= total;
  return f;
}

double alignmentScore(const ColumnMatrix &counts, const std::array<double, 4> &background) {
  double score = 0;
  for (const std::array<double, 4> &col : counts) {
    double n = 0;
    for (double c : col) n += std::max(c, 0.0);
    if (n <= 0) continue;
    for (int b = 0; b < 4; b++)
      if (col[b] > 0) score += col[b] * std::log(col[b] / (n * background[b]));
  }
  return score;
}

double bestAlignmentFrom(const CodeSequences &seqs, bool bothStrands, const ColumnMatrix &start,
                         int sites, int iterations, const std::array<double, 4> &background) {
  return realign(seqs, bothStrands, start, sites, iterations, background, nullptr);
}

SeededAlignment strongestAlignment(const CodeSequences &seqs, bool bothStrands, int w, int sites,
                                   const SeededSearch &search, seedWord &seeds) {
  SeededAlignment result;
  const std::array<double, 4> background = baseFrequencies(seqs, bothStrands);
  const int n = static_cast<int>(seqs.size());
  if (w <= 0 || sites < 2 || n == 0) return result;
  // Every start is ranked by a few realignments; the best few are climbed to
  // their optima.
  std::vector<std::pair<double, ColumnMatrix>> ranked;
  for (int c = 0; c < search.candidates; c++) {
    int i = 0;
    const int pos = randomWindow(seqs, w, seeds, i);
    if (pos < 0) continue;
    ColumnMatrix start = windowStart(seqs[i], pos, w, sites);
    const double screen = realign(seqs, bothStrands, start, sites, search.screening, background,
                                  nullptr);
    ranked.emplace_back(screen, std::move(start));
  }
  if (ranked.empty()) return result;
  const std::size_t climbed = std::min<std::size_t>(ranked.size(), search.climbed);
  std::partial_sort(ranked.begin(), ranked.begin() + climbed, ranked.end(),
                    [](const auto &a, const auto &b) { return a.first > b.first; });
  std::vector<Window> windows;
  for (std::size_t c = 0; c < climbed; c++) {
    std::vector<Window> found;
    const double score = realign(seqs, bothStrands, ranked[c].second, sites, search.iterations,
                                 background, &found);
    if (score > result.score) {
      result.score = score;
      windows = std::move(found);
    }
  }
  for (const Window &win : windows) result.sites.push_back({win.seq, win.pos, win.reverse});
  result.counts = countWindows(seqs, windows, w);
  return result;
}

std::vector<AlignedSite> bestSites(const CodeSequences &seqs, bool bothStrands,
                                   const ColumnMatrix &counts) {
  std::vector<AlignedSite> sites;
  for (const Window &win : bestWindows(seqs, bothStrands, logOdds(counts, baseFrequencies(seqs, bothStrands))))
    sites.push_back({win.seq, win.pos, win.reverse});
  return sites;
}

double strongestAlignmentLog10p(const CodeSequences &seqs, bool bothStrands, double score, int w,
                                int sites, const SeededSearch &search, seedWord &seeds,
                                int threads) {
  // Each shuffle draws from a word of its own, so that the figure is the
  // same on any number of threads.
  const unsigned int first = static_cast<unsigned int>(nextRandom(seeds));
  std::vector<double> optima(search.shuffles);
  auto shuffleAndSearch = [&](int from, int step) {
    for (int r = from; r < search.shuffles; r += step) {
      seedWord own(first + 40503u * static_cast<unsigned int>(r + 1));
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
  return gumbelLog10p(optima, score, nullptr, nullptr);
}

MotifSignificance motifSignificance(const CodeSequences &seqs, bool bothStrands,
                                    const ColumnMatrix &counts, int sites,
                                    const NullSearch &search, seedWord &seeds) {
  MotifSignificance result;
  const std::array<double, 4> background = baseFrequencies(seqs, bothStrands);
  result.score = alignmentScore(counts, background);
  const int w = static_cast<int>(counts.size());
  if (sites < 2 || w == 0 || search.shuffles < 2) return result;
  // The motif is judged by the optimum the search reaches from it, as the
  // shuffles are: sites that a learning left shifted or astray count as the
  // search realigns them.
  result.score = std::max(result.score, bestAlignmentFrom(seqs, bothStrands, counts, sites,
                                                          search.iterations, background));

  std::vector<double> optima;
  for (int r = 0; r < search.shuffles; r++) {
    CodeSequences shuffled = seqs;
    for (std::vector<unsigned char> &s : shuffled) dinucleotideShuffle(s, seeds);
    double best = bestAlignmentFrom(shuffled, bothStrands, counts, sites, search.iterations,
                                    background);
    // The shuffle's best matches of the motif as starts: where its chance
    // look-alikes lie, the deepest optima near the motif are.
    std::vector<Window> near = bestWindows(shuffled, bothStrands, logOdds(counts, background));
    std::stable_sort(near.begin(), near.end(),
                     [](const Window &a, const Window &b) { return a.score > b.score; });
    for (int t = 0; t < search.starts && t < static_cast<int>(near.size()); t++) {
      std::vector<unsigned char> window(shuffled[near[t].seq].begin() + near[t].pos,
                                        shuffled[near[t].seq].begin() + near[t].pos + w);
      if (near[t].reverse) {
        std::reverse(window.begin(), window.end());
        for (unsigned char &c : window) c = static_cast<unsigned char>(3 - c);
      }
      best = std::max(best, bestAlignmentFrom(shuffled, bothStrands, windowStart(window, 0, w, sites),
                                              sites, search.iterations, background));
    }
    for (int t = 0; t < search.starts; t++) {
      int i = 0;
      const int pos = randomWindow(shuffled, w, seeds, i);
      if (pos < 0) continue;
      best = std::max(best, bestAlignmentFrom(shuffled, bothStrands,
                                              windowStart(shuffled[i], pos, w, sites), sites,
                                              search.iterations, background));
    }
    optima.push_back(best);
  }

  result.log10p = gumbelLog10p(optima, result.score, &result.nullMean, &result.nullSd);
  return result;
}
