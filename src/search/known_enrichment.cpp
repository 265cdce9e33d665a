// Known-motif enrichment: the threshold of each matrix, the scan of the input
// and its shuffles, and the exact tail of the input's carriers.
#include "search/known_enrichment.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <thread>
#include <utility>

#include "common/seeds.h"
#include "common/settings.h"
#include "search/shuffle.h"

namespace {

// A window that holds an unknown base never reaches a threshold.
constexpr int kNever = -(1 << 24);

// Known matrices give counts or frequencies; a column is smoothed by this
// much of each base so that no base has log-odds -inf.
constexpr double kKnownPseudo = 0.01;

// At most this many bases are scanned (evenly spaced sequences of the input),
// and sequences longer than kLongest are left out: any matrix has a site in a
// sequence that long and in each of its shuffles, which tells nothing.
constexpr long long kScannedBases = 1000000;
constexpr std::size_t kLongest = 100000;

// Chances below this are rounding: the tail is reported no smaller.
constexpr double kSmallestChance = 1e-300;

// The highest and the lowest score of a column's bases (code 4 aside).
int bestOf(const ScoredMatrix::Column &col) { return *std::max_element(col.begin(), col.begin() + 4); }
int lowestOf(const ScoredMatrix::Column &col) { return *std::min_element(col.begin(), col.begin() + 4); }

// Column order and bounds for the scan: the columns that can lose most
// first, so that a window is given up after as few columns as possible.
void prepareScan(ScoredMatrix::Strand &s) {
  const int w = static_cast<int>(s.columns.size());
  std::vector<int> best(w);
  std::vector<double> loss(w);
  for (int j = 0; j < w; j++) {
    const ScoredMatrix::Column &col = s.columns[j];
    best[j] = bestOf(col);
    loss[j] = best[j] - std::accumulate(col.begin(), col.begin() + 4, 0.0) / 4;
  }
  s.order.resize(w);
  std::iota(s.order.begin(), s.order.end(), 0);
  std::stable_sort(s.order.begin(), s.order.end(), [&](int a, int b) { return loss[a] > loss[b]; });
  s.bound.assign(w + 1, 0);
  for (int j = w - 1; j >= 0; j--) s.bound[j] = s.bound[j + 1] + best[s.order[j]];

  // The filter's block: the kBlock neighbouring columns that can lose most.
  s.blockWidth = std::min(w, kBlock);
  double most = -1;
  for (int at = 0; at + s.blockWidth <= w; at++) {
    const double sum = std::accumulate(loss.begin() + at, loss.begin() + at + s.blockWidth, 0.0);
    if (sum > most) most = sum, s.blockAt = at;
  }
  int rest = 0;
  for (int j = 0; j < w; j++)
    if (j < s.blockAt || j >= s.blockAt + s.blockWidth) rest += best[j];
  // Packed words hold kBlock bases, the last in the lowest bits; a narrower
  // block reads the last blockWidth of them.
  s.blockBound.assign(std::size_t{1} << (2 * kBlock), 0);
  for (std::size_t word = 0; word < s.blockBound.size(); word++) {
    int score = rest;
    for (int i = 0; i < s.blockWidth; i++)
      score += s.columns[s.blockAt + i][(word >> (2 * (s.blockWidth - 1 - i))) & 3];
    s.blockBound[word] = score;
  }
}

// The lowest score that a window of independent bases drawn from
// `background` reaches with at most `chance` (the highest possible score
// when even that is more likely), from the exact distribution of the score.
int thresholdFor(const std::vector<ScoredMatrix::Column> &columns,
                 const std::array<double, 4> &background, double chance) {
  int low = 0;
  std::vector<double> dist{1.0};  // dist[i]: chance of the score low + i so far
  for (const ScoredMatrix::Column &col : columns) {
    const int lo = lowestOf(col);
    std::vector<double> next(dist.size() + static_cast<std::size_t>(bestOf(col) - lo), 0.0);
    for (int b = 0; b < 4; b++) {
      const std::size_t shift = static_cast<std::size_t>(col[b] - lo);
      for (std::size_t i = 0; i < dist.size(); i++) next[i + shift] += dist[i] * background[b];
    }
    dist.swap(next);
    low += lo;
  }
  double tail = 0;
  for (std::size_t i = dist.size(); i-- > 0;) {
    if (tail + dist[i] > chance)
      return low + static_cast<int>(i + 1 < dist.size() ? i + 1 : i);
    tail += dist[i];
  }
  return low;
}

// The sequences scanned: evenly spaced ones of those not longer than
// kLongest, holding at most about kScannedBases bases.
CodeSequences scannedSequences(CodeSequences all) {
  CodeSequences usable;
  long long bases = 0;
  for (std::vector<unsigned char> &s : all)
    if (s.size() <= kLongest) {
      bases += static_cast<long long>(s.size());
      usable.push_back(std::move(s));
    }
  const std::size_t n = usable.size();
  if (bases <= kScannedBases || n == 0) return usable;
  const std::size_t keep = std::max<std::size_t>(
      1, static_cast<std::size_t>(static_cast<double>(n) * kScannedBases / bases));
  CodeSequences some;
  for (std::size_t j = 0; j < keep; j++) some.push_back(std::move(usable[j * n / keep]));
  return some;
}

// log10 of an expected number below what a double holds stays finite.
double log10Chance(double p) { return std::log10(std::max(p, kSmallestChance)); }

// The binomial distribution of n draws of chance q. (Log factorials are
// summed here: lgamma sets a global and is not safe on several threads.)
std::vector<double> binomial(int n, double q) {
  std::vector<double> logFactorial(n + 1, 0.0);
  for (int k = 2; k <= n; k++) logFactorial[k] = logFactorial[k - 1] + std::log(k);
  std::vector<double> pmf(n + 1);
  const double lq = std::log(q), lr = std::log1p(-q);
  for (int k = 0; k <= n; k++)
    pmf[k] = std::exp(logFactorial[n] - logFactorial[k] - logFactorial[n - k] + k * lq +
                      (n - k) * lr);
  return pmf;
}

std::vector<double> convolve(const std::vector<double> &a, const std::vector<double> &b) {
  std::vector<double> out(a.size() + b.size() - 1, 0.0);
  for (std::size_t i = 0; i < a.size(); i++) {
    if (a[i] < kSmallestChance * 1e-8) continue;  // adds nothing a reported tail can show
    for (std::size_t j = 0; j < b.size(); j++) out[i + j] += a[i] * b[j];
  }
  return out;
}

}  // namespace

ScoredMatrix scoredMatrix(const ColumnMatrix &counts, const std::array<double, 4> &background,
                          double chance) {
  ScoredMatrix m;
  const int w = static_cast<int>(counts.size());
  for (int j = 0; j < w; j++) {
    const std::array<double, 4> &c = counts[j];
    const double total = c[0] + c[1] + c[2] + c[3];
    ScoredMatrix::Column col{};
    for (int b = 0; b < 4; b++) {
      const double f = total > 0 ? std::max(0.0, c[b]) / total : 0.25;
      const double p = (f + kKnownPseudo) / (1 + 4 * kKnownPseudo);
      col[b] = static_cast<int>(std::lround(std::log(p / background[b]) * kEnrichmentScale));
    }
    col[4] = kNever;
    m.forward.columns.push_back(col);
  }
  for (int j = w - 1; j >= 0; j--) {
    ScoredMatrix::Column col{};
    for (int b = 0; b < 4; b++) col[b] = m.forward.columns[j][3 - b];
    col[4] = kNever;
    m.reverse.columns.push_back(col);
  }
  prepareScan(m.forward);
  prepareScan(m.reverse);
  m.threshold = thresholdFor(m.forward.columns, background, chance);
  return m;
}

namespace {

bool strandHasSite(const std::vector<unsigned char> &codes, const ScoredMatrix::Strand &s,
                   int threshold) {
  const std::size_t w = s.columns.size(), n = codes.size();
  if (w == 0 || n < w) return false;
  const ScoredMatrix::Column *cols = s.columns.data();
  const int *order = s.order.data();
  const int *bound = s.bound.data();
  const int *filter = s.blockBound.data();
  const unsigned char *seq = codes.data();
  // The filter's word is packed as the scan goes, the window's last block
  // base in per position (one add on the word, so the scan does not wait on
  // it), rather than kept for every position of every version of every
  // sequence. An unknown base reads as A (code 4 & 3): only a window that
  // cannot score holds one, so the filter stays a bound.
  const unsigned mask = (1u << (2 * kBlock)) - 1;
  const unsigned char *last = seq + s.blockAt + s.blockWidth - 1;  // at window 0
  unsigned word = 0;
  for (int i = 0; i + 1 < s.blockWidth; i++) word = word * 4 + (seq[s.blockAt + i] & 3u);
  for (std::size_t pos = 0; pos + w <= n; pos++) {
    word = word * 4 + (last[pos] & 3u);
    if (filter[word & mask] < threshold) continue;
    const unsigned char *window = seq + pos;
    int score = 0;
    std::size_t j = 0;
    for (; j < w; j++) {
      const int c = order[j];
      score += cols[c][window[c]];
      if (score + bound[j + 1] < threshold) break;
    }
    if (j == w) return true;
  }
  return false;
}

}  // namespace

bool carriesSite(const std::vector<unsigned char> &codes, const ScoredMatrix &m,
                 bool bothStrands) {
  return strandHasSite(codes, m.forward, m.threshold) ||
         (bothStrands && strandHasSite(codes, m.reverse, m.threshold));
}

double log10UpperTail(const std::vector<double> &chances, int observed) {
  // Draws of equal chance are binomial; the tail is that of their sum.
  std::map<double, int> groups;
  int sure = 0;
  for (double q : chances) {
    if (q >= 1)
      sure++;
    else if (q > 0)
      groups[q]++;
  }
  std::vector<double> dist{1.0};
  for (const auto &[q, n] : groups) dist = convolve(dist, binomial(n, q));
  const int need = observed - sure;
  if (need <= 0) return 0;
  if (need >= static_cast<int>(dist.size())) return log10Chance(0);
  double tail = 0;
  for (std::size_t k = static_cast<std::size_t>(need); k < dist.size(); k++) tail += dist[k];
  return log10Chance(std::min(1.0, tail));
}

std::vector<double> log10QValues(const std::vector<double> &log10p) {
  const std::size_t m = log10p.size();
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return log10p[a] < log10p[b]; });
  std::vector<double> q(m);
  double running = 0;  // log10 of the least p·m/rank from the largest p down
  for (std::size_t r = m; r-- > 0;) {
    const std::size_t i = order[r];
    const double value = log10p[i] + std::log10(static_cast<double>(m) / (r + 1));
    running = r + 1 == m ? std::min(0.0, value) : std::min(running, value);
    q[i] = running;
  }
  return q;
}

std::vector<KnownEnrichment> knownEnrichment(CodeSequences seqs, bool bothStrands,
                                             const std::vector<MotifCollection> &collections,
                                             const EnrichmentScan &scan, seedWord &seeds,
                                             int threads) {
  std::vector<KnownEnrichment> table;
  for (const MotifCollection &db : collections)
    for (const KnownMotif &m : db.motifs)
      if (!m.counts.empty()) table.push_back({&m, &db});
  const CodeSequences input = scannedSequences(std::move(seqs));
  if (table.empty() || input.empty()) return {};

  // The shuffles of every sequence: shuffles[i * k + v] is sequence i's v-th.
  const int k = std::max(1, scan.shuffles);
  CodeSequences shuffles;
  shuffles.reserve(input.size() * k);
  for (const std::vector<unsigned char> &s : input)
    for (int v = 0; v < k; v++) {
      shuffles.push_back(s);
      dinucleotideShuffle(shuffles.back(), seeds);
    }
  // Version v of sequence i: the input's (v = 0), then its shuffles.
  auto version = [&](int i, int v) -> const std::vector<unsigned char> & {
    return v == 0 ? input[i] : shuffles[static_cast<std::size_t>(i) * k + (v - 1)];
  };
  const std::array<double, 4> background = baseFrequencies(input, bothStrands);
  const int n = static_cast<int>(input.size());

  auto assess = [&](std::size_t first, std::size_t step) {
    std::vector<double> chances(n);
    for (std::size_t t = first; t < table.size(); t += step) {
      KnownEnrichment &e = table[t];
      const ScoredMatrix m = scoredMatrix(e.motif->counts, background, scan.windowChance);
      e.threshold = m.threshold / kEnrichmentScale;
      for (int i = 0; i < n; i++) {
        int carrying = 0;
        for (int v = 0; v <= k; v++) {
          const bool has = carriesSite(version(i, v), m, bothStrands);
          carrying += has;
          if (v == 0)
            e.inputCarriers += has;
          else
            e.shuffledCarriers += has;
        }
        chances[i] = static_cast<double>(carrying) / (k + 1);
      }
      e.inputSequences = n;
      e.shuffledSequences = n * k;
      e.log10p = log10UpperTail(chances, e.inputCarriers);
    }
  };
  const std::size_t workers =
      std::max<std::size_t>(1, std::min<std::size_t>(std::max(threads, 1), table.size()));
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < workers; t++) pool.emplace_back(assess, t, workers);
  assess(0, workers);
  for (std::thread &t : pool) t.join();

  std::vector<double> p(table.size());
  for (std::size_t t = 0; t < table.size(); t++) p[t] = table[t].log10p;
  const std::vector<double> q = log10QValues(p);
  const double matrices = std::log10(static_cast<double>(table.size()));
  for (std::size_t t = 0; t < table.size(); t++) {
    table[t].log10q = q[t];
    table[t].log10e = table[t].log10p + matrices;
  }
  std::stable_sort(table.begin(), table.end(), [](const KnownEnrichment &a, const KnownEnrichment &b) {
    if (a.log10p != b.log10p) return a.log10p < b.log10p;
    return a.inputCarriers > b.inputCarriers;
  });
  return table;
}

EnrichmentTable assessEnrichment(const FASTA &X, const structForAllConstants &allCons) {
  EnrichmentTable table;
  table.collections = installedCollections();
  seedWord seeds(knownEnrichmentSeed(allCons.seed));
  table.rows = knownEnrichment(forwardSequences(X), allCons.rev == 1, table.collections,
                               EnrichmentScan{}, seeds, allCons.threads);
  return table;
}
