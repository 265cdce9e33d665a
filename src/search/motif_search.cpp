// The seeded search at several site counts: word and window seeds, one
// ranking scan each, realignment of the best.
#include "search/motif_search.h"

#include <algorithm>
#include <cmath>

#include "search/low_complexity.h"

namespace {

// A seed's column counts: 0.7 of a nominal ten sites for its base and 0.1
// for each other; columns outside the seed's word, or at its unknown
// letters, hold the background, so they weigh nothing until realignment
// fills them.
constexpr double kSeedSites = 10;

ColumnMatrix seedCounts(const unsigned char *bases, int length, int offset, int w,
                        const std::array<double, 4> &background) {
  ColumnMatrix counts(w);
  for (int j = 0; j < w; j++) {
    const int k = j - offset;
    for (int b = 0; b < 4; b++)
      counts[j][b] = kSeedSites * (k >= 0 && k < length && bases[k] < 4
                                       ? (bases[k] == b ? 0.7 : 0.1)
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

// Realigns from a start until its windows repeat or `iterations` rounds are
// done; the best alignment met.
Start realign(const ScanSequences &seqs, bool bothStrands, const std::array<double, 4> &background,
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
    if (score > best.score) best = {score, counts, std::move(windows)};
    if (chosen == previous) break;
    previous = std::move(chosen);
  }
  return best;
}

// Columns an alignment is tried shifted by, either way.
constexpr int kShifts = 3;

// The alignment's windows moved by `shift` columns of the motif (towards its
// right end when positive; a reverse-strand window moves the other way on
// the forward strand), those that would leave their known bases dropped.
Start shifted(const ScanSequences &seqs, const std::array<double, 4> &background, const Start &from,
              int shift) {
  const int w = static_cast<int>(from.counts.size());
  Start moved;
  for (const ScoredWindow &win : from.windows) {
    const int pos = win.reverse ? win.pos - shift : win.pos + shift;
    if (pos < 0 || pos + w > static_cast<int>(seqs.codes()[win.seq].size()) ||
        seqs.knownFrom(win.seq, pos) < w)
      continue;
    moved.windows.push_back({0, win.seq, pos, win.reverse});
  }
  if (moved.windows.size() < from.windows.size()) return moved;  // score -inf
  moved.counts = seqs.countWindows(moved.windows, w);
  moved.score = alignmentScore(moved.counts, background);
  return moved;
}

// Realigns from a start, then tries the result shifted by up to kShifts
// columns either way (realignment alone keeps an alignment in the register
// it started in, a few columns off its motif) and realigns again from the
// best shift while that gains.
Start climb(const ScanSequences &seqs, bool bothStrands, const std::array<double, 4> &background,
            int sites, Start start, int iterations) {
  Start best = realign(seqs, bothStrands, background, sites, std::move(start), iterations);
  for (int round = 0; round < kShifts && std::isfinite(best.score); round++) {
    Start next;
    for (int shift = -kShifts; shift <= kShifts; shift++) {
      if (shift == 0) continue;
      Start moved = shifted(seqs, background, best, shift);
      if (moved.score > next.score) next = std::move(moved);
    }
    if (!(next.score > best.score)) break;
    best = realign(seqs, bothStrands, background, sites, std::move(next), iterations);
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

// The dinucleotide make-up of both strands as a Markov chain: the chance of
// a base, and of a base after another.
struct BaseChain {
  std::array<double, 4> first{};
  std::array<std::array<double, 4>, 4> next{};

  explicit BaseChain(const CodeSequences &seqs) {
    std::array<std::array<double, 4>, 4> pairs;
    for (auto &row : pairs) row.fill(1);  // each pair once more
    for (const std::vector<unsigned char> &s : seqs)
      for (std::size_t p = 0; p + 1 < s.size(); p++)
        if (s[p] < 4 && s[p + 1] < 4) {
          pairs[s[p]][s[p + 1]] += 1;
          pairs[3 - s[p + 1]][3 - s[p]] += 1;
        }
    double all = 0;
    for (int a = 0; a < 4; a++) {
      double row = 0;
      for (int b = 0; b < 4; b++) row += pairs[a][b];
      for (int b = 0; b < 4; b++) next[a][b] = pairs[a][b] / row;
      first[a] = row;
      all += row;
    }
    for (double &x : first) x /= all;
  }

  // The chance of a word's bases (first base in the high bits).
  double chance(int code, int length) const {
    double p = 1;
    int prev = -1;
    for (int j = length - 1; j >= 0; j--) {
      const int b = (code >> (2 * j)) & 3;
      p *= prev < 0 ? first[b] : next[prev][b];
      prev = b;
    }
    return p;
  }
};

int reverseCode(int code, int length) {
  int r = 0;
  for (int j = 0; j < length; j++, code >>= 2) r = r * 4 + (3 - (code & 3));
  return r;
}

}  // namespace

std::vector<Word> overRepresentedPatterns(const ScanSequences &seqs, int half, int maxGap,
                                          int count) {
  if (half < 1 || half > 5 || maxGap < 0 || count <= 0) return {};
  const int halves = 1 << (2 * half), codes = halves * halves;
  const int gaps = maxGap + 1;
  const BaseChain chain(seqs.codes());

  // Sequences holding each canonical pattern, per gap, on either strand.
  std::vector<int> present(static_cast<std::size_t>(gaps) * codes, 0);
  std::vector<int> lastSeen(present.size(), -1);
  std::vector<int> halfCode;
  double positions = 0;
  int holding = 0;  // sequences with a window of two halves' known bases
  for (int i = 0; i < seqs.size(); i++) {
    const std::vector<unsigned char> &s = seqs.codes()[i];
    const int n = static_cast<int>(s.size());
    halfCode.assign(n, 0);
    for (int p = 0; p + half <= n; p++)
      for (int j = 0; j < half; j++) halfCode[p] = halfCode[p] * 4 + (s[p + j] & 3);
    int here = 0;
    for (int p = 0; p + 2 * half <= n; p++) {
      const int known = seqs.knownFrom(i, p);
      here += known >= 2 * half;
      for (int g = 0; g < gaps && 2 * half + g <= known; g++) {
        const int a = halfCode[p], b = halfCode[p + half + g];
        const int code = a * halves + b;
        const int reverse = reverseCode(b, half) * halves + reverseCode(a, half);
        const std::size_t slot = static_cast<std::size_t>(g) * codes + std::min(code, reverse);
        if (lastSeen[slot] != i) {
          lastSeen[slot] = i;
          present[slot]++;
        }
      }
    }
    positions += here;
    holding += here > 0;
  }
  if (holding == 0) return {};
  const double perSequence = positions / holding;

  // Over-representation: the log-likelihood ratio of the sequences holding
  // the pattern against the chance a sequence of average length holds it.
  std::vector<std::pair<double, std::size_t>> ranked;
  for (int g = 0; g < gaps; g++)
    for (int code = 0; code < codes; code++) {
      const int a = code / halves, b = code % halves;
      const int reverse = reverseCode(b, half) * halves + reverseCode(a, half);
      const std::size_t slot = static_cast<std::size_t>(g) * codes + code;
      if (reverse < code || present[slot] < 3) continue;
      auto chance = [&](int c) {
        return g == 0 ? chain.chance(c, 2 * half)
                      : chain.chance(c / halves, half) * chain.chance(c % halves, half);
      };
      const double p = chance(code) + (reverse != code ? chance(reverse) : 0);
      const double expected = holding * -std::expm1(-perSequence * p);
      const double observed = present[slot];
      if (observed <= expected) continue;
      double stat = observed * std::log(observed / expected);
      if (observed < holding)
        stat += (holding - observed) * std::log((holding - observed) / (holding - expected));
      Word letters(2 * half);
      for (int j = 0; j < 2 * half; j++) letters[j] = static_cast<unsigned char>((code >> (2 * (2 * half - 1 - j))) & 3);
      if (lowComplexityWord(letters)) continue;
      ranked.emplace_back(stat, slot);
    }
  const std::size_t kept = std::min<std::size_t>(ranked.size(), count);
  std::partial_sort(ranked.begin(), ranked.begin() + kept, ranked.end(),
                    [](const auto &x, const auto &y) {
                      return x.first > y.first || (x.first == y.first && x.second < y.second);
                    });
  std::vector<Word> result;
  for (std::size_t r = 0; r < kept; r++) {
    const int g = static_cast<int>(ranked[r].second / codes);
    const int code = static_cast<int>(ranked[r].second % codes);
    Word word;
    for (int j = 0; j < 2 * half + g; j++) {
      const int k = j < half ? j : j - g;  // letter of the two halves
      word.push_back(j >= half && j < half + g
                         ? 4
                         : static_cast<unsigned char>((code >> (2 * (2 * half - 1 - k))) & 3));
    }
    result.push_back(word);
  }
  return result;
}

std::vector<SeededAlignment> strongestAlignments(const ScanSequences &seqs, bool bothStrands,
                                                 const std::array<double, 4> &background, int w,
                                                 const std::vector<int> &siteCounts,
                                                 const std::vector<Word> &patterns,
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
      offer(starts[s], plan.climbed,
            {alignmentScore(sum, background), sum,
             std::vector<ScoredWindow>(windows.begin(), windows.begin() + sites)});
    }
  };

  for (const Word &word : patterns) {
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
