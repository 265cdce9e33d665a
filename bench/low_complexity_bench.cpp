// The low-complexity test on matrices whose nature is known: every matrix of
// the installed collections (or of CISPROG_MOTIF_DB) with its repeat score,
// those marked listed; the planted motifs of bench/accuracy and the bundled
// example, and planted repeats, as consensus matrices of 0.9 per letter.
//   low_complexity_bench
#include <cstdio>
#include <string>

#include "search/low_complexity.h"
#include "search/motif_collection.h"

namespace {

// A consensus as a matrix: 0.9 for its letter (0.45 each for the two of
// S or W), the rest shared.
ColumnMatrix consensusMatrix(const std::string &word) {
  ColumnMatrix counts;
  for (char c : word) {
    const std::string bases = c == 'S' ? "CG" : c == 'W' ? "AT" : std::string(1, c);
    std::array<double, 4> col{};
    for (int b = 0; b < 4; b++) {
      const bool in = bases.find("ACGT"[b]) != std::string::npos;
      col[b] = in ? 0.9 / bases.size() : 0.1 / (4 - bases.size());
    }
    counts.push_back(col);
  }
  return counts;
}

double coreScore(const ColumnMatrix &counts) {
  return repeatScore(coreColumns(counts, informativeCore(counts)));
}

}  // namespace

int main() {
  int matrices = 0, marked = 0;
  for (const MotifCollection &db : installedCollections()) {
    int here = 0;
    for (const KnownMotif &m : db.motifs) {
      matrices++;
      if (!lowComplexityMotif(m.counts)) continue;
      here++;
      std::printf("  marked  %.2f  %s\n", coreScore(m.counts), m.name.c_str());
    }
    marked += here;
    std::printf("%s: %d of %zu matrices marked\n", db.path.c_str(), here, db.motifs.size());
  }
  std::printf("known matrices marked: %d of %d (repeat score at least %.2f)\n", marked, matrices,
              kLowComplexityScore);

  const char *planted[] = {"CACGTG",   "TTACCCGG",     "ATGASTCAT",    "ACACCCATACAT",
                           "TCACGAAAA", "TGACGTCA",    "AGAGCTTCGTCA", "AATTACTACTTA",
                           "TCACATACGGAC", "GTGCAAGCAACT"};
  const char *repeats[] = {"AAAAAAAAAAAA", "CACACACACACA", "GTGTGTGTGTGT", "CAGCAGCAGCAG",
                           "ATTATTATTATT", "WWWWWWWWWWWW", "GAGAGAGAGAGA"};
  std::printf("planted motifs (must not be marked):\n");
  for (const char *w : planted)
    std::printf("  %-14s %.2f %s\n", w, coreScore(consensusMatrix(w)),
                lowComplexityMotif(consensusMatrix(w)) ? "marked" : "-");
  std::printf("planted repeats (must be marked):\n");
  for (const char *w : repeats)
    std::printf("  %-14s %.2f %s\n", w, coreScore(consensusMatrix(w)),
                lowComplexityMotif(consensusMatrix(w)) ? "marked" : "-");
  return 0;
}
