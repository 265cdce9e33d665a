// The seeded motif's search alone, on any input: the start-up (reading, the
// background), then the search with its shuffles, timed from the inside, with
// what it found and the peak memory. Takes cisprog's own options; the search
// runs from --seeded-starts starts (1000 when not given), its shuffles on the
// -n threads.
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>

#include "bench_settings.h"
#include "search/seeded_search.h"
#include "sequence/background.h"
#include "sequence/fasta.h"

int main(int argc, char **argv) {
  std::string fastafile;
  structForAllConstants allCons = benchSettings(argc, argv, fastafile);
  if (!allCons.seededStartsGiven) allCons.seededStarts = kDefaultSeededStarts;

  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  FASTA X = readFASTA(fastafile, allCons);
  setBackTable(X, getBackground(X, allCons), allCons.maxw);
  const auto searchStart = clock::now();
  const seededMotif seeded = findSeededMotif(X, allCons);
  const auto end = clock::now();

  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::printf("input: %s (%d sequences), %d starts, %d threads\n", fastafile.c_str(), X.num,
              allCons.seededStarts, allCons.threads);
  std::printf("start-up:              %.3f s\n",
              std::chrono::duration<double>(searchStart - start).count());
  std::printf("seeded search:         %.3f s\n",
              std::chrono::duration<double>(end - searchStart).count());
  std::printf("found:                 %zu sites of width %d, log10 p %.2f\n",
              seeded.alignment.sites.size(), seeded.width, seeded.log10p);
  std::printf("CPU of the process:    %.3f s\n",
              usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
  std::printf("peak memory (resident): %.1f MiB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
