// How far a known-motif match's E-value can be trusted, on the installed
// collections (or CISPROG_MOTIF_DB): how often cores drawn from known
// matrices are called close, how often random cores are, and the cost of one
// core's match. Sites are drawn with a fixed generator, so the figures are
// the same on every run.
//   match_bench [sites]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "search/known_match.h"

namespace {

constexpr double kClose = 0.05;

using Column = std::array<double, 4>;

Column frequencies(const Column &counts) {
  const double n = counts[0] + counts[1] + counts[2] + counts[3];
  Column f{0.25, 0.25, 0.25, 0.25};
  if (n > 0)
    for (int b = 0; b < 4; b++) f[b] = counts[b] / n;
  return f;
}

// Counts of `sites` bases drawn from each column's frequencies: a learned
// motif of that many sites.
ColumnMatrix drawSites(const std::vector<Column> &freqs, int sites, std::mt19937 &gen) {
  ColumnMatrix counts;
  for (const Column &f : freqs) {
    std::discrete_distribution<int> base(f.begin(), f.end());
    Column c{0, 0, 0, 0};
    for (int s = 0; s < sites; s++) c[base(gen)] += 1;
    counts.push_back(c);
  }
  return counts;
}

struct Tally {
  int cores = 0, close = 0, closeToSource = 0;
  double seconds = 0;
};

void report(const char *what, const Tally &t) {
  std::printf("%-52s %5d cores  close %5.1f%%", what, t.cores, 100.0 * t.close / t.cores);
  if (t.closeToSource > 0) std::printf("  (to its source %5.1f%%)", 100.0 * t.closeToSource / t.cores);
  std::printf("  %.1f ms per core\n", 1e3 * t.seconds / t.cores);
}

void score(Tally &t, const ColumnMatrix &core, const std::vector<PreparedKnown> &known,
           const KnownMotif *source) {
  seedWord seeds(static_cast<unsigned int>(t.cores) * 7919u + 1);
  const auto start = std::chrono::steady_clock::now();
  KnownMatch m = bestKnownMatch(core, known, kMatchShuffles, seeds);
  t.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.cores++;
  if (m.motif != nullptr && m.log10Evalue < std::log10(kClose)) {
    t.close++;
    if (m.motif == source) t.closeToSource++;
  }
}

}  // namespace

int main(int argc, char **argv) {
  const int sites = argc > 1 ? std::atoi(argv[1]) : 25;
  const std::vector<MotifCollection> dbs = installedCollections();
  const std::vector<PreparedKnown> known = prepareKnown(dbs);
  if (known.empty()) {
    std::fprintf(stderr, "match_bench: no known-motif collection is installed\n");
    return 77;
  }
  std::printf("%zu known matrices from %zu collections; %d sites per drawn core\n", known.size(),
              dbs.size(), sites);
  std::mt19937 gen(20261224);

  // Cores drawn from known matrices of at least 8 columns.
  Tally exact, drawn;
  std::vector<Column> pool;
  for (const PreparedKnown &k : known) {
    std::vector<Column> freqs;
    for (const Column &c : k.motif->counts) freqs.push_back(frequencies(c));
    pool.insert(pool.end(), freqs.begin(), freqs.end());
    if (freqs.size() < 8) continue;
    score(exact, k.motif->counts, known, k.motif);
    score(drawn, drawSites(freqs, sites, gen), known, k.motif);
  }
  report("known matrix itself", exact);
  report("sites drawn from a known matrix", drawn);

  // Random cores of 12 columns: columns of the collection in random order
  // (informative, but no factor's), and sites from a flat or AT-rich base
  // composition.
  Tally mixed, flat, atRich;
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  const std::vector<Column> flatFreqs(12, {0.25, 0.25, 0.25, 0.25});
  const std::vector<Column> atFreqs(12, {0.35, 0.15, 0.15, 0.35});
  for (int r = 0; r < 300; r++) {
    std::vector<Column> freqs;
    for (int j = 0; j < 12; j++) freqs.push_back(pool[pick(gen)]);
    score(mixed, drawSites(freqs, sites, gen), known, nullptr);
    score(flat, drawSites(flatFreqs, sites, gen), known, nullptr);
    score(atRich, drawSites(atFreqs, sites, gen), known, nullptr);
  }
  report("random columns of the collection (12 wide)", mixed);
  report("sites from a flat composition (12 wide)", flat);
  report("sites from an AT-rich composition, 70% AT (12 wide)", atRich);
  return 0;
}
