// The known-match search: column alignments with every known matrix, the
// same with random orders of the core's columns, and the pooled tail that
// turns a score into a chance.
#include "search/known_match.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

std::vector<PreparedKnown> prepareKnown(const std::vector<MotifCollection> &dbs) {
  std::vector<PreparedKnown> known;
  for (const MotifCollection &db : dbs)
    for (const KnownMotif &m : db.motifs)
      known.push_back({&m, columnProfile(m.counts), columnProfile(reverseComplement(m.counts)),
                       std::min<int>(kSimilarOverlap, static_cast<int>(m.counts.size()))});
  return known;
}

namespace {

// Scores are sums of column correlations: a spread below this is rounding,
// and a null that never varies must not make any higher score infinitely rare.
constexpr double kMinSpread = 0.01;

// The chance of a standardised score at least z, from a pool of standardised
// scores of random cores: the pool's share at least z, and beyond its top
// hundredth an exponential tail fitted to that hundredth (its mean excess).
class PooledTail {
 public:
  explicit PooledTail(std::vector<double> pool) : sorted_(std::move(pool)) {
    std::sort(sorted_.begin(), sorted_.end(), std::greater<double>());
    top_ = std::min(sorted_.size(), std::max<std::size_t>(10, sorted_.size() / 100));
    threshold_ = sorted_[top_ - 1];
    double excess = 0;
    for (std::size_t i = 0; i + 1 < top_; i++) excess += sorted_[i] - threshold_;
    excess /= std::max<std::size_t>(1, top_ - 1);
    rate_ = 1 / std::max(excess, 1e-6);
  }

  double logChance(double z) const {
    const double n = static_cast<double>(sorted_.size());
    if (z > threshold_) return std::log(top_ / n) - rate_ * (z - threshold_);
    const auto reach = std::upper_bound(sorted_.begin(), sorted_.end(), z - 1e-12,
                                        std::greater<double>());
    return std::log(static_cast<double>(reach - sorted_.begin()) / n);
  }

 private:
  std::vector<double> sorted_;  // highest first
  std::size_t top_ = 0;
  double threshold_ = 0, rate_ = 1;
};

}  // namespace

KnownMatch bestKnownMatch(const ColumnMatrix &core, const std::vector<PreparedKnown> &known,
                          int shuffles, seedWord &seeds) {
  const std::vector<KnownMatch> best = bestKnownMatches(core, known, shuffles, seeds, 1);
  return best.empty() ? KnownMatch{} : best.front();
}

std::vector<KnownMatch> bestKnownMatches(const ColumnMatrix &core,
                                         const std::vector<PreparedKnown> &known, int shuffles,
                                         seedWord &seeds, int count) {
  std::vector<KnownMatch> best;
  const int w = static_cast<int>(core.size());
  std::vector<const PreparedKnown *> usable;
  for (const PreparedKnown &k : known)
    if (w >= k.minOverlap) usable.push_back(&k);
  if (usable.empty()) return best;
  const ColumnProfile profile = columnProfile(core);
  const std::size_t n = usable.size();
  std::vector<MotifAlignment> found(n);
  for (std::size_t k = 0; k < n; k++)
    found[k] = alignProfiles(profile, usable[k]->forward, usable[k]->reverse,
                             usable[k]->minOverlap, true);

  std::vector<double> total(n);
  for (std::size_t k = 0; k < n; k++) total[k] = found[k].correlation * found[k].overlap;

  // Each matrix's best scores against the core's columns in random order.
  std::vector<double> null(n * shuffles);
  std::vector<int> order(w);
  ColumnProfile shuffled(w);
  for (int r = 0; r < shuffles; r++) {
    std::iota(order.begin(), order.end(), 0);
    randomPermute(order.data(), w, seeds);
    for (int j = 0; j < w; j++) shuffled[j] = profile[order[j]];
    for (std::size_t k = 0; k < n; k++) {
      const MotifAlignment al = alignProfiles(shuffled, usable[k]->forward, usable[k]->reverse,
                                              usable[k]->minOverlap, true);
      null[k * shuffles + r] = al.correlation * al.overlap;
    }
  }

  // Standardised per matrix, the scores of all matrices show the tail far
  // better than any one matrix's few. Under chance the core is one more
  // random order of its columns: its own score joins the shuffles' in the
  // mean, the spread and the pool, so that it is measured as they are.
  std::vector<double> z(n), pool;
  pool.reserve(n * (shuffles + 1));
  std::vector<int> reached(n, 0);
  for (std::size_t k = 0; k < n; k++) {
    const double *s = &null[k * shuffles];
    double sum = total[k], sumSq = 0;
    for (int r = 0; r < shuffles; r++) {
      sum += s[r];
      reached[k] += s[r] >= total[k] - 1e-9;
    }
    const double mean = sum / (shuffles + 1);
    sumSq = (total[k] - mean) * (total[k] - mean);
    for (int r = 0; r < shuffles; r++) sumSq += (s[r] - mean) * (s[r] - mean);
    const double spread = std::max(std::sqrt(sumSq / shuffles), kMinSpread);
    z[k] = (total[k] - mean) / spread;
    pool.push_back(z[k]);
    for (int r = 0; r < shuffles; r++) pool.push_back((s[r] - mean) / spread);
  }
  const PooledTail tail(std::move(pool));

  // A matrix's own shuffles that reached its score bound its chance from below.
  std::vector<double> logChance(n);
  for (std::size_t k = 0; k < n; k++) {
    logChance[k] = tail.logChance(z[k]);
    if (reached[k] > 0)
      logChance[k] = std::max(logChance[k], std::log(static_cast<double>(reached[k]) / shuffles));
  }
  // The match least likely by chance, of equal chances the higher score;
  // then the same among the matrices left.
  std::vector<bool> taken(n, false);
  while (static_cast<int>(best.size()) < count) {
    std::size_t pick = n;
    for (std::size_t k = 0; k < n; k++) {
      if (taken[k]) continue;
      if (pick == n || logChance[k] < logChance[pick] - 1e-12 ||
          (logChance[k] <= logChance[pick] + 1e-12 &&
           found[k].correlation > found[pick].correlation))
        pick = k;
    }
    if (pick == n) break;
    taken[pick] = true;
    // Chances of one random core are uniform per matrix: n matrices give n
    // times the least of them.
    best.push_back({usable[pick]->motif, found[pick],
                    (logChance[pick] + std::log(static_cast<double>(n))) / std::log(10.0)});
  }
  return best;
}
