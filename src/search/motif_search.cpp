// The seeded search at several site counts: word and window seeds, one
// ranking scan each, realignment of the best.
#include "search/motif_search.h"

#include <algorithm>
#include <cmath>

#include "search/low_complexity.h"

namespace {

// A seed's column counts: 0.7 of a nominal ten sites for its base and 0.1
// for each other; columns outside the seed's word hold the background, so
// they weigh nothing until realignment fills them.
constexpr double kSeedSites = 10;

ColumnMatrix seedCounts(const unsigned char *bases, int length, int offset, int w,
                        const std::array<double, 4> &background) {
  ColumnMatrix counts(w);
  for (int j = 0; j < w; j++) {
    const int k = j - offset;
    for (int b = 0; b < 4; b++)
      counts[j][b] = kSeedSites * (k >= 0 && k < length ? (bases[k] == b ? 0.7 : 0.1)
                                                        : background[b]);
  }
  return counts;
}

std::vector<ScoredWindow> strongestFirst(std::vector<ScoredWindow> windows) {
  std::stable_sort(windows.begin(), windows.end(),
                   [](const ScoredWindow &a, const ScoredWindow &b) { return a.score > b.score; });
  return windows;
}

// A start for realignment: the counts and windows of a seed's best sites.
struct Start {
  double score = -INFINITY;
  ColumnMatrix counts;
  std::vector<ScoredWindow> windows;
};

// Keeps the `keep` highest-scoring starts.
void offer(std::vector<Start> &best, std::size_t keep, Start start) {
  if (best.size() < keep) {
    best.push_back(std::move(start));
    return;
  }
  auto weakest = std::min_element(best.begin(), best.end(),
                                  [](const Start &a, const Start &b) { return a.score < b.score; });
  if (start.score > weakest->score) *weakest = std::move(start);
}

using WindowKey = std::array<int, 3>;

std::vector<WindowKey> keysOf(const std::vector<ScoredWindow> &windows) {
  std::vector<WindowKey> keys;
  keys.reserve(windows.size());
  for (const ScoredWindow &w : windows) keys.push_back({w.seq, w.pos, w.reverse ? 1 : 0});
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Realigns from a start until its windows repeat or plan.iterations rounds
// are done; the best alignment met.
Start climb(const ScanSequences &seqs, bool bothStrands, const std::array<double, 4> &background,
            int sites, Start start, int iterations) {
  const int w = static_cast<int>(start.counts.size());
  Start best = start;
  ColumnMatrix counts = std::move(start.counts);
  std::vector<WindowKey> previous = keysOf(start.windows);
  for (int it = 0; it < iterations; it++) {
    std::vector<ScoredWindow> windows =
        strongestFirst(seqs.bestWindows(logOdds(counts, background), bothStrands));
    if (static_cast<int>(windows.size()) < sites) break;
    windows.resize(sites);
    counts = seqs.countWindows(windows, w);
    const double score = alignmentScore(counts, background);
    std::vector<WindowKey> chosen = keysOf(windows);
    if (score > best.score && !lowComplexityMotif(counts)) best = {score, counts, std::move(windows)};
    if (chosen == previous) break;
    previous = std::move(chosen);
  }
  return best;
}

SeededAlignment asAlignment(Start start) {
  SeededAlignment a;
  a.score = start.score;
  a.counts = std::move(start.counts);
  for (const ScoredWindow &win : start.windows) a.sites.push_back({win.seq, win.pos, win.reverse});
  return a;
}

// Word codes of `length` bases and their reverse complements.
int wordCode(const std::vector<unsigned char> &s, int p, int length) {
  int code = 0;
  for (int j = 0; j < length; j++) code = code * 4 + s[p + j];
  return code;
}

int reverseCode(int code, int length) {
  int r = 0;
  for (int j = 0; j < length; j++, code >>= 2) r = r * 4 + (3 - (code & 3));
  return r;
}

Word wordOf(int code, int length) {
  Word word(length);
  for (int j = length - 1; j >= 0; j--, code >>= 2) word[j] = static_cast<unsigned char>(code & 3);
  return word;
}

}  // namespace

std::vector<Word> overRepresentedWords(const ScanSequences &seqs, int length, int count) {
  if (length < 1 || length > 10 || count <= 0) return {};
  const int words = 1 << (2 * length);
  // The dinucleotide make-up of both strands, each pair counted once more.
  std::array<std::array<double, 4>, 4> pairs;
  for (auto &row : pairs) row.fill(1);
  for (const std::vector<unsigned char> &s : seqs.codes())
    for (std::size_t p = 0; p + 1 < s.size(); p++)
      if (s[p] < 4 && s[p + 1] < 4) {
        pairs[s[p]][s[p + 1]] += 1;
        pairs[3 - s[p + 1]][3 - s[p]] += 1;
      }
  std::array<double, 4> first{0, 0, 0, 0};
  std::array<std::array<double, 4>, 4> next;
  double all = 0;
  for (int a = 0; a < 4; a++) {
    double row = 0;
    for (int b = 0; b < 4; b++) row += pairs[a][b];
    for (int b = 0; b < 4; b++) next[a][b] = pairs[a][b] / row;
    first[a] = row;
    all += row;
  }
  for (double &x : first) x /= all;

  // Sequences holding each canonical word on either strand.
  std::vector<int> present(words, 0), lastSeen(words, -1);
  double positions = 0;
  int holding = 0;  // sequences with a window of `length` known bases
  for (int i = 0; i < seqs.size(); i++) {
    const std::vector<unsigned char> &s = seqs.codes()[i];
    int here = 0;
    for (int p = 0; p + length <= static_cast<int>(s.size()); p++) {
      if (seqs.knownFrom(i, p) < length) continue;
      const int code = wordCode(s, p, length);
      const int canonical = std::min(code, reverseCode(code, length));
      here++;
      if (lastSeen[canonical] != i) {
        lastSeen[canonical] = i;
        present[canonical]++;
      }
    }
    positions += here;
    holding += here > 0;
  }
  if (holding == 0) return {};
  const double perSequence = positions / holding;

  // Over-representation: the log-likelihood ratio of the sequences holding
  // the word against the chance a sequence of average length holds it.
  std::vector<std::pair<double, int>> ranked;
  for (int code = 0; code < words; code++) {
    const int reverse = reverseCode(code, length);
    if (reverse < code || present[code] < 3) continue;
    auto chance = [&](int c) {
      double p = 1;
      int prev = -1;
      for (int j = length - 1; j >= 0; j--) {
        const int b = (c >> (2 * j)) & 3;
        p *= prev < 0 ? first[b] : next[prev][b];
        prev = b;
      }
      return p;
    };
    const double p = chance(code) + (reverse != code ? chance(reverse) : 0);
    const double expected = holding * -std::expm1(-perSequence * p);
    const double observed = present[code];
    if (observed <= expected) continue;
    double g = observed * std::log(observed / expected);
    if (observed < holding) g += (holding - observed) * std::log((holding - observed) / (holding - expected));
    const Word word = wordOf(code, length);
    if (lowComplexityWord(word)) continue;
    ranked.emplace_back(g, code);
  }
  const std::size_t kept = std::min<std::size_t>(ranked.size(), count);
  std::partial_sort(ranked.begin(), ranked.begin() + kept, ranked.end(),
                    [](const auto &a, const auto &b) {
                      return a.first > b.first || (a.first == b.first && a.second < b.second);
                    });
  std::vector<Word> result;
  for (std::size_t r = 0; r < kept; r++) result.push_back(wordOf(ranked[r].second, length));
  return result;
}

std::vector<SeededAlignment> strongestAlignments(const ScanSequences &seqs, bool bothStrands,
                                                 const std::array<double, 4> &background, int w,
                                                 const std::vector<int> &siteCounts,
                                                 const std::vector<Word> &words,
                                                 const MotifSearchPlan &plan, seedWord &seeds) {
  const std::size_t shares = siteCounts.size();
  std::vector<SeededAlignment> result(shares);
  if (w <= 0 || shares == 0 || seqs.size() == 0) return result;
  // The site counts from the fewest up, so that one pass over a seed's
  // windows counts every one of them.
  std::vector<std::size_t> order(shares);
  for (std::size_t s = 0; s < shares; s++) order[s] = s;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return siteCounts[a] < siteCounts[b]; });

  std::vector<std::vector<Start>> starts(shares);
  auto screen = [&](const ColumnMatrix &counts) {
    const std::vector<ScoredWindow> windows =
        strongestFirst(seqs.bestWindows(logOdds(counts, background), bothStrands));
    ColumnMatrix sum(w, {0, 0, 0, 0});
    std::size_t added = 0;
    for (std::size_t s : order) {
      const std::size_t sites = static_cast<std::size_t>(siteCounts[s]);
      if (sites < 2 || sites > windows.size()) continue;
      const std::vector<ScoredWindow> top(windows.begin() + added, windows.begin() + sites);
      const ColumnMatrix more = seqs.countWindows(top, w);
      for (int j = 0; j < w; j++)
        for (int b = 0; b < 4; b++) sum[j][b] += more[j][b];
      added = sites;
      if (lowComplexityMotif(sum)) continue;
      offer(starts[s], plan.climbed,
            {alignmentScore(sum, background), sum,
             std::vector<ScoredWindow>(windows.begin(), windows.begin() + sites)});
    }
  };

  for (const Word &word : words) {
    const int length = static_cast<int>(word.size());
    if (length > w) continue;
    screen(seedCounts(word.data(), length, (w - length) / 2, w, background));
  }
  // Random windows, every window of known bases equally likely.
  std::vector<long long> ends;
  long long total = 0;
  for (const std::vector<unsigned char> &s : seqs.codes()) ends.push_back(total += s.size());
  for (int c = 0; c < plan.windowSeeds && total > 0; c++) {
    const long long at = static_cast<long long>(randomInt(seeds, static_cast<int>(std::min<long long>(total, 2147483647))));
    const int seq = static_cast<int>(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin());
    const int pos = static_cast<int>(at - (ends[seq] - static_cast<long long>(seqs.codes()[seq].size())));
    if (seqs.knownFrom(seq, pos) < w) continue;
    screen(seedCounts(seqs.codes()[seq].data() + pos, w, 0, w, background));
  }

  for (std::size_t s = 0; s < shares; s++)
    for (Start &start : starts[s]) {
      Start top = climb(seqs, bothStrands, background, siteCounts[s], std::move(start),
                        plan.iterations);
      if (top.score > result[s].score) result[s] = asAlignment(std::move(top));
    }
  return result;
}

SeededAlignment realignFrom(const ScanSequences &seqs, bool bothStrands,
                            const std::array<double, 4> &background, const ColumnMatrix &counts,
                            int sites, int iterations) {
  Start start;
  start.counts = counts;
  return asAlignment(climb(seqs, bothStrands, background, sites, std::move(start), iterations));
}
