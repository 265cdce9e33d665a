// The findings of the motif table: per motif its significance, core and
// known match (spread over threads), then the similar motifs.
#include "search/motif_statistics.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "common/seeds.h"
#include "common/settings.h"
#include "model/consensus.h"
#include "search/low_complexity.h"

namespace {

// The findings on motifs first, first + step, ...; the significance only when
// a search is given.
void assessSome(const std::vector<ReportedMotif> &motifs, std::vector<MotifStatistics> &rows,
                const CodeSequences &seqs, const structForAllConstants &allCons,
                const NullSearch *search, const std::vector<PreparedKnown> &known,
                std::size_t first, std::size_t step) {
  // Each worker strides through its own rows, so no two threads write the same one and no lock is
  // needed: with 7 motifs and step 3, the worker starting at 0 takes 0, 3 and 6.
  for (std::size_t k = first; k < motifs.size(); k += step) {
    MotifStatistics &row = rows[k];
    if (search != nullptr) {
      // Seeding from the motif's number, rather than sharing one generator, keeps the random draws
      // independent of the thread count and of which worker takes the motif.
      seedWord seeds(motifSignificanceSeed(allCons.seed, motifs[k].number));
      row.significance = motifSignificance(seqs, allCons.rev == 1, motifs[k].counts,
                                           motifs[k].sites, *search, seeds);
    }
    row.core = informativeCore(motifs[k].counts);
    row.coreCounts = coreColumns(motifs[k].counts, row.core);
    seedWord matchSeeds(knownMatchSeed(allCons.seed, motifs[k].number));
    row.matches = bestKnownMatches(row.coreCounts, known, kMatchShuffles, matchSeeds, kKnownMatches);
    // Complexity is judged on all columns, whereas the known matches above see the core alone.
    row.lowComplexity = lowComplexityMotif(motifs[k].counts);
  }
}

}  // namespace

std::vector<ReportedMotif> reportedMotifs(const modelStruct &eModel,
                                          const structForAllConstants &allCons) {
  std::vector<ReportedMotif> motifs;
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    const countStruct &motif = eModel.motifs[k];
    // Numbers follow the position in the model, so skipping an empty motif leaves a gap: if the
    // second of three is empty, the table holds 1 and 3.
    if (isEmptyMotif(motif, allCons)) continue;
    ReportedMotif m{k + 1, motifSites(motif, allCons), ColumnMatrix(motif.w), consensus(motif)};
    // The model stores counts by base then column, ColumnMatrix by column then base. With a
    // pseudocount of 1, a stored 7.9 becomes 7 and a stored 0.3 becomes 0.
    for (int j = 0; j < motif.w; j++)
      for (int b = 0; b < 4; b++)
        m.counts[j][b] = std::max(0.0, std::round(motif.counts[b][j] - allCons.pseudo));
    motifs.push_back(std::move(m));
  }
  return motifs;
}

// Unlike the matrices of reportedMotifs, these keep their fractions: 7.9 less a pseudocount of 1
// stays 6.9.
ColumnMatrix siteCounts(const countStruct &motif, const structForAllConstants &allCons) {
  ColumnMatrix counts(motif.w);
  for (int j = 0; j < motif.w; j++)
    for (int b = 0; b < 4; b++) counts[j][b] = std::max(0.0, motif.counts[b][j] - allCons.pseudo);
  return counts;
}

namespace {

// X is dereferenced whenever search is given, so it may be null only together with search.
MotifTable tableOf(const FASTA *X, std::vector<ReportedMotif> reported,
                   const structForAllConstants &allCons, const NullSearch *search,
                   std::vector<MotifCollection> collections, int threads,
                   const std::vector<SearchedMotif> &searched) {
  MotifTable table;
  table.motifs = std::move(reported);
  table.collections = std::move(collections);
  table.keepLowComplexity = allCons.keepLowComplexity == 1;
  table.significance = search != nullptr;
  const std::vector<ReportedMotif> &motifs = table.motifs;
  std::vector<MotifStatistics> &rows = table.rows;
  // The rows must have their final size before any thread starts, because the workers write into
  // them by index.
  rows.resize(motifs.size());
  // The forward strands only where the significance searches them.
  const CodeSequences seqs = search != nullptr ? forwardSequences(*X) : CodeSequences();
  // Prepared from the table's own collections, as the parameter has already been moved from. The
  // workers share the result read-only.
  const std::vector<PreparedKnown> known = prepareKnown(table.collections);

  // A thread count below 1 counts as 1, and there are no more workers than motifs: 8 threads for 3
  // motifs give 3 workers. With no motifs one worker remains, whose loop does nothing.
  const std::size_t workers =
      std::max<std::size_t>(1, std::min<std::size_t>(std::max(threads, 1), motifs.size()));
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < workers; t++)
    pool.emplace_back(assessSome, std::cref(motifs), std::ref(rows), std::cref(seqs),
                      std::cref(allCons), search, std::cref(known), t, workers);
  // The calling thread does share 0 itself, which is why the pool starts at 1.
  assessSome(motifs, rows, seqs, allCons, search, known, 0, workers);
  for (std::thread &t : pool) t.join();
  // Runs after the join, when the workers have finished writing log10p. Entries of searched are
  // matched by motif number, not by row, and several for one motif are combined in turn.
  for (std::size_t k = 0; k < motifs.size() && search != nullptr; k++)
    for (const SearchedMotif &found : searched)
      if (motifs[k].number == found.number) {
        double &log10p = rows[k].significance.log10p;
        log10p = combinedLog10p(log10p, found.log10p);
      }

  // Needs the cores of all rows, so it too must follow the join. Both orders of a pair are tested,
  // so each row gathers its own list, in table order.
  for (std::size_t k = 0; k < motifs.size(); k++)
    for (std::size_t l = 0; l < motifs.size(); l++)
      if (k != l && similarCores(rows[k].coreCounts, rows[l].coreCounts))
        rows[k].similar.push_back(motifs[l].number);
  return table;
}

}  // namespace

MotifTable assessMotifs(const FASTA &X, std::vector<ReportedMotif> motifs,
                        const structForAllConstants &allCons, const NullSearch &search,
                        std::vector<MotifCollection> collections, int threads,
                        const std::vector<SearchedMotif> &searched) {
  return tableOf(&X, std::move(motifs), allCons, &search, std::move(collections), threads,
                 searched);
}

MotifTable assessMotifs(const FASTA &X, const modelStruct &eModel,
                        const structForAllConstants &allCons, const NullSearch &search,
                        std::vector<MotifCollection> collections, int threads,
                        const std::vector<SearchedMotif> &searched) {
  return assessMotifs(X, reportedMotifs(eModel, allCons), allCons, search,
                      std::move(collections), threads, searched);
}

// Without sequences or a search, the rows get cores, known matches, complexity and similar motifs,
// while their significance keeps its initial value and table.significance is false.
MotifTable describeMotifs(const modelStruct &eModel, const structForAllConstants &allCons,
                          std::vector<MotifCollection> collections) {
  return tableOf(nullptr, reportedMotifs(eModel, allCons), allCons, nullptr,
                 std::move(collections), 1, {});
}

bool significantInTable(const MotifTable &table, std::size_t k) {
  const MotifStatistics &row = table.rows[k];
  // The verdict takes in how many motifs the table holds, so adding or removing motifs means
  // asking again. A motif of low complexity also needs keepLowComplexity, however strong its
  // log10p.
  return isSignificant(row.significance.log10p, static_cast<int>(table.motifs.size())) &&
         (!row.lowComplexity || table.keepLowComplexity);
}
