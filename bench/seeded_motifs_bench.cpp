// The seeded motifs of an analysis alone, on any input: the start-up (the
// options, reading, the background), then the search exactly as the runs are
// offered its motifs (with --discover the several-motif search, its shuffles
// on the -n threads; without it the one seeded motif), timed from the inside.
// Prints one line per motif found (low-complexity ones too, marked), the
// seconds, the CPU of the process and its peak memory. -o is read but no
// directory is made.
//   seeded_motifs_bench [cisprog options] -f input.fa -o unused
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>

#include "common/fatal.h"
#include "common/settings.h"
#include "driver/options.h"
#include "learning/seeded_motif.h"
#include "search/seeded_motifs.h"
#include "sequence/background.h"
#include "sequence/fasta.h"

namespace {

std::string consensusOf(const ColumnMatrix &counts) {
  std::string text;
  for (const std::array<double, 4> &col : counts) {
    const double n = col[0] + col[1] + col[2] + col[3];
    int top = 0;
    for (int b = 1; b < 4; b++)
      if (col[b] > col[top]) top = b;
    const double share = n > 0 ? col[top] / n : 0;
    text += share > 0.6 ? "ACGT"[top] : share > 0.4 ? "acgt"[top] : 'n';
  }
  return text;
}

}  // namespace

int main(int argc, char **argv) {
  installOutOfMemoryHandler();
  structForAllConstants allCons;
  setAllConst(allCons);
  std::string fastafile, prefix;
  parseOpts(argc, argv, fastafile, prefix, allCons);
  initialChecks(allCons);

  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  FASTA X = readFASTA(fastafile, allCons);
  setBackTable(X, getBackground(X, allCons), allCons.maxw);
  const auto searchStart = clock::now();
  // Every motif the search found, low-complexity ones too.
  std::vector<seededMotif> found;
  if (allCons.discover == 1)
    found = findSeededMotifs(X, allCons);
  else
    found = analysisSeededMotifs(X, allCons);
  const auto end = clock::now();

  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::printf("input: %s (%d sequences), %d starts, %d threads\n", fastafile.c_str(), X.num,
              allCons.seededStarts, allCons.threads);
  const CodeSequences forward = forwardSequences(X);
  for (seededMotif &m : found) {
    if (m.alignment.sites.empty()) continue;
    // The one seeded motif carries its sites alone.
    if (m.alignment.counts.empty()) {
      std::vector<ScoredWindow> windows;
      for (const AlignedSite &site : m.alignment.sites)
        windows.push_back({0, site.seq, site.pos, site.reverse});
      m.alignment.counts = countWindows(forward, windows, m.width);
    }
    std::printf("motif\t%s\twidth %d\tsites %zu\tlog10p %.2f\t%s\n",
                consensusOf(m.alignment.counts).c_str(), m.width, m.alignment.sites.size(),
                m.log10p, m.lowComplexity ? "low complexity" : "offered");
  }
  std::printf("start-up:              %.3f s\n",
              std::chrono::duration<double>(searchStart - start).count());
  std::printf("seeded search:         %.3f s\n",
              std::chrono::duration<double>(end - searchStart).count());
  std::printf("CPU of the process:    %.3f s\n",
              usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
  std::printf("peak memory (resident): %.1f MiB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
