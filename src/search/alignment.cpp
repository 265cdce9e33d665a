// The realigning search: the best window of every sequence under a
// matrix's log-odds, the best-scoring of them recounted, until they repeat.
#include "search/alignment.h"

#include <algorithm>
#include <cmath>

#include "search/best_windows.h"

namespace {

using Window = ScoredWindow;

// Realigns from `start` until the chosen windows repeat or `iterations`
// rounds are done: the best window of every sequence under the current
// counts, the `sites` best of them, recounted. The best score met; its
// windows in *chosen when asked.
double realign(const CodeSequences &seqs, bool bothStrands, const ColumnMatrix &start, int sites,
               int iterations, const std::array<double, 4> &background,
               std::vector<Window> *chosenWindows, RealignPaths *paths = nullptr) {
  const int w = static_cast<int>(start.size());
  ColumnMatrix counts = start;
  double best = -INFINITY;
  std::vector<std::array<int, 3>> previous;
  // -1 is a placeholder: every later use of path sits behind a check that paths is not null.
  const int path = paths != nullptr ? paths->start() : -1;
  for (int it = 0; it < iterations; it++) {
    std::vector<Window> windows = bestWindows(seqs, bothStrands, logOdds(counts, background));
    // Too few usable windows to fill the alignment. In the first round this returns -INFINITY, and
    // the path stays neither settled nor joined, so bestAhead will not answer past its end.
    if (static_cast<int>(windows.size()) < sites) return best;
    // Stable, so windows of equal score keep the order bestWindows gave them and the cut at
    // `sites` is reproducible.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const Window &a, const Window &b) { return a.score > b.score; });
    windows.resize(sites);
    std::vector<std::array<int, 3>> chosen;
    for (const Window &win : windows) chosen.push_back({win.seq, win.pos, win.reverse ? 1 : 0});
    // Sorted by sequence, position and strand, so two rounds that pick the same windows compare
    // equal even if their scores rank them differently.
    std::sort(chosen.begin(), chosen.end());
    counts = countWindows(seqs, windows, w);
    const double score = alignmentScore(counts, background);
    if (score > best) {
      best = score;
      if (chosenWindows != nullptr) *chosenWindows = windows;
    }
    // The same windows give the same counts, so all further rounds would repeat this one. The
    // repeat is not added to the path, whose last score is already that of this alignment.
    if (chosen == previous) {
      if (paths != nullptr) paths->settle(path);
      break;
    }
    if (paths != nullptr) {
      int other = 0, at = 0;
      // Looked up before add, which would otherwise make every alignment find itself.
      const bool met = paths->find(chosen, other, at);
      paths->add(path, chosen, score);
      double ahead = -INFINITY;
      // The next round depends only on the chosen windows, so from a shared alignment both paths
      // go on alike and the recorded scores can stand in for the rounds left: with 10 iterations,
      // a meeting at it = 3 asks for the best of 6 more. This return leaves *chosenWindows without
      // the windows of the score ahead; the callers that pass paths ask for none.
      if (met && paths->bestAhead(other, at, iterations - 1 - it, ahead)) {
        paths->join(path, other, at);
        return std::max(best, ahead);
      }
    }
    previous = std::move(chosen);
  }
  return best;
}

}  // namespace

// Adds one pseudocount per column, shared out by the background, so an unseen base gets a finite
// score. With counts 8, 0, 0, 0 and a background of 0.25 each, the first base gets log((8.25 / 9)
// / 0.25), about 1.30, and the others log(1 / 9), about -2.20. Negative counts are taken as 0;
// every background frequency must be positive.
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

// A reverse window is read from its right end with each base complemented as 3 - code: for pos 10
// and w 4, column 0 takes s[13], and a code 0 there counts as 3. Codes index the column, so the
// windows must hold only codes 0 to 3.
ColumnMatrix countWindows(const CodeSequences &seqs, const std::vector<ScoredWindow> &windows,
                          int w) {
  ColumnMatrix counts(w, {0, 0, 0, 0});
  for (const ScoredWindow &win : windows) {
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

CodeSequences forwardSequences(const FASTA &X) {
  CodeSequences seqs(X.num);
  for (int i = 0; i < X.num; i++) {
    // With revFlag the stored length is 2n + 1 and only the first n codes are kept: 10 of 21.
    const int n = X.revFlag ? (X.length[i] - 1) / 2 : X.length[i];
    seqs[i].assign(X.seq[i].begin(), X.seq[i].begin() + n);
  }
  return seqs;
}

CodeSequences evenlySpacedSequences(const CodeSequences &all, double budget) {
  long long bases = 0;
  for (const std::vector<unsigned char> &s : all) bases += static_cast<long long>(s.size());
  const int n = static_cast<int>(all.size());
  int keep = n;
  // Scales the number of sequences, not their bases, so the kept ones meet the budget only as far
  // as their lengths are average. Ten sequences of 1000 bases in all under a budget of 300 keep 3,
  // at indices 0, 3 and 6.
  if (static_cast<double>(bases) > budget)
    keep = std::max(2, static_cast<int>(static_cast<double>(n) * budget / static_cast<double>(bases)));
  if (keep >= n) return all;
  CodeSequences some;
  for (int j = 0; j < keep; j++) some.push_back(all[static_cast<long long>(j) * n / keep]);
  return some;
}

// Makes one attempt and returns -1 if the sequence is shorter than w or the window holds a code
// above 3; seq is set either way. seqs must not be empty.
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

// The shares 0.7 and three times 0.1 make each column sum to `sites`: with 10 sites, 7 for the
// window's base and 1 for each other.
ColumnMatrix windowStart(const std::vector<unsigned char> &s, int pos, int w, int sites) {
  ColumnMatrix counts(w);
  for (int j = 0; j < w; j++)
    for (int b = 0; b < 4; b++) counts[j][b] = sites * (s[pos + j] == b ? 0.7 : 0.1);
  return counts;
}

std::array<double, 4> baseFrequencies(const CodeSequences &seqs, bool bothStrands) {
  std::array<double, 4> f{1, 1, 1, 1};  // one of each, so no base has frequency 0
  for (const std::vector<unsigned char> &s : seqs)
    for (unsigned char c : s)
      if (c < 4) {
        f[c] += 1;
        // Counting the complement too makes f[b] equal f[3 - b]: codes 0, 0, 1 give 3, 2, 2, 3
        // over 10.
        if (bothStrands) f[3 - c] += 1;
      }
  double total = f[0] + f[1] + f[2] + f[3];
  for (double &x : f) x /= total;
  return f;
}

// Sums count times log(frequency / background), without pseudocounts. A zero count adds nothing,
// which also avoids log(0), and an empty column is skipped before its division. Eight sites
// agreeing on a base of background 0.25 add 8 log 4, about 11.1.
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

// Calls that share `paths` must agree in sequences, strands, width, sites and background, since an
// alignment is looked up by its windows alone.
double bestAlignmentFrom(const CodeSequences &seqs, bool bothStrands, const ColumnMatrix &start,
                         int sites, int iterations, const std::array<double, 4> &background,
                         RealignPaths &paths) {
  return realign(seqs, bothStrands, start, sites, iterations, background, nullptr, &paths);
}

bool RealignPaths::find(const Alignment &alignment, int &path, int &iteration) const {
  const auto found = met_.find(alignment);
  if (found == met_.end()) return false;
  path = found->second.first;
  iteration = found->second.second;
  return true;
}

int RealignPaths::start() {
  paths_.emplace_back();
  return static_cast<int>(paths_.size()) - 1;
}

void RealignPaths::add(int path, const Alignment &alignment, double score) {
  // The index is the size before the push below, so the order of the two lines matters. emplace
  // keeps the first meeting if the alignment is already known.
  met_.emplace(alignment, std::make_pair(path, static_cast<int>(paths_[path].scores.size())));
  paths_[path].scores.push_back(score);
}

int RealignPaths::joins() const {
  int count = 0;
  for (const Path &p : paths_) count += p.joined >= 0;
  return count;
}

// Follows the recorded scores for `ahead` rounds after `iteration`, crossing into joined paths.
// False means the record ends too early and the caller must compute on.
bool RealignPaths::bestAhead(int path, int iteration, int ahead, double &best) const {
  best = -INFINITY;
  while (ahead > 0) {
    const Path &p = paths_[path];
    const int last = static_cast<int>(p.scores.size()) - 1;
    for (int t = iteration + 1; t <= std::min(last, iteration + ahead); t++)
      best = std::max(best, p.scores[t]);
    // A settled path stays at its last alignment.
    if (iteration + ahead <= last || p.settled) return true;
    if (p.joined < 0) return false;
    // A path's last alignment is the one at joinedAt on the path it joined, so only the rounds up
    // to `last` are used up: from iteration 2 with last 4, 5 rounds ahead become 3.
    ahead -= last - iteration;
    path = p.joined;
    iteration = p.joinedAt;
  }
  return true;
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
    // A failed draw still uses up one candidate, so fewer than search.candidates may be ranked.
    if (pos < 0) continue;
    ColumnMatrix start = windowStart(seqs[i], pos, w, sites);
    const double screen = realign(seqs, bothStrands, start, sites, search.screening, background,
                                  nullptr);
    // Keeps the start itself, not the screened counts, so the climb below begins again from the
    // same matrix.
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

std::vector<ColumnMatrix> bestMatchStarts(const CodeSequences &seqs, bool bothStrands,
                                          const ColumnMatrix &counts,
                                          const std::array<double, 4> &background, int count,
                                          int sites) {
  const int w = static_cast<int>(counts.size());
  std::vector<Window> near = bestWindows(seqs, bothStrands, logOdds(counts, background));
  std::stable_sort(near.begin(), near.end(),
                   [](const Window &a, const Window &b) { return a.score > b.score; });
  std::vector<ColumnMatrix> starts;
  for (int t = 0; t < count && t < static_cast<int>(near.size()); t++) {
    std::vector<unsigned char> window(seqs[near[t].seq].begin() + near[t].pos,
                                      seqs[near[t].seq].begin() + near[t].pos + w);
    // Turned to the site's own strand, so that the start's columns run the same way as those of
    // `counts`.
    if (near[t].reverse) {
      std::reverse(window.begin(), window.end());
      for (unsigned char &c : window) c = static_cast<unsigned char>(3 - c);
    }
    starts.push_back(windowStart(window, 0, w, sites));
  }
  return starts;
}

std::vector<AlignedSite> bestSites(const CodeSequences &seqs, bool bothStrands,
                                   const ColumnMatrix &counts) {
  std::vector<AlignedSite> sites;
  // The background comes from these same sequences; no score cutoff is applied to the windows
  // returned.
  const ColumnMatrix table = logOdds(counts, baseFrequencies(seqs, bothStrands));
  for (const Window &win : bestWindows(seqs, bothStrands, table))
    sites.push_back({win.seq, win.pos, win.reverse});
  return sites;
}
