// Start-up alone, exactly as the program performs it (options, settings.txt,
// reading, background), then its wall time and peak resident memory. Takes
// the program's own options. Exits 1 when the peak reaches 48 bytes per
// input base.
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>

#include "common/fatal.h"
#include "driver/startup.h"

int main(int argc, char **argv) {
  installOutOfMemoryHandler();
  const auto begin = std::chrono::steady_clock::now();
  structForAllConstants allCons;
  std::string fastafile;
  std::string prefix;
  FASTA X = startUp(argc, argv, allCons, fastafile, prefix);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peakBytes = 1024.0 * static_cast<double>(usage.ru_maxrss);
  long bases = 0;
  for (int i = 0; i < X.num; i++) bases += X.revFlag == 1 ? X.length[i] / 2 : X.length[i];
  const double perBase = bases > 0 ? peakBytes / static_cast<double>(bases) : 0;
  std::printf("start-up: %d sequences, %ld bases, maxw %d, %s, order %d\n", X.num, bases,
              allCons.maxw, X.revFlag == 1 ? "both strands" : "one strand", allCons.backorder);
  std::printf("wall %.3f s, peak RSS %.1f MB, %.1f bytes per input base (bar: below 48)\n",
              seconds, peakBytes / 1e6, perBase);
  return perBase < 48 ? 0 : 1;
}
