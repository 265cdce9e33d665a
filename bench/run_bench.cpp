// One whole run on a fixed input, timed from the inside: the start-up work
// (reading, background), the random start, the six learning phases and the
// compaction, with the sampling phase's sweep rate, the rate of posterior
// evaluations and the peak memory. Takes cisprog's own options.
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>

#include "bench_settings.h"
#include "learning/schedule.h"
#include "model/cleanup.h"
#include "model/init.h"
#include "sequence/background.h"
#include "sequence/fasta.h"

int main(int argc, char **argv) {
  std::string fastafile;
  structForAllConstants allCons = benchSettings(argc, argv, fastafile);
  const int run = 1;

  const auto start = std::chrono::steady_clock::now();
  FASTA X = readFASTA(fastafile, allCons);
  setBackTable(X, backgroundFor(X, allCons), allCons.maxw);
  runWorkspace work(static_cast<unsigned int>(allCons.seed) * run);
  modelStruct M = initializeRandomModel(X, allCons, work.seeds);
  modelStruct learned = learnModel(X, M, nullptr, nullptr, allCons, work);
  modelStruct cleanedUp = cleanUpModel(learned, allCons);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const LearnStats s = work.stats;
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::printf("input: %s (%d sequences), run %d, seed word %u\n", fastafile.c_str(), X.num, run,
              static_cast<unsigned int>(allCons.seed) * run);
  std::printf("wall time of the run:            %.3f s (learning %.3f s)\n", wall,
              s.totalSeconds);
  std::printf("sampling phase:                  %d sweeps in %.3f s, %.1f sweeps/s\n",
              s.samplingSweeps(), s.samplingSeconds(),
              s.samplingSeconds() > 0 ? s.samplingSweeps() / s.samplingSeconds() : 0.0);
  for (const LearnStats::phase &phase : s.phases) {
    const std::string label = std::string(phase.name) + ":";
    std::printf("phase %-26s %lld sweeps in %.3f s, %.1f sweeps/s\n", label.c_str(), phase.sweeps,
                phase.seconds, phase.seconds > 0 ? phase.sweeps / phase.seconds : 0.0);
  }
  std::printf("posterior evaluations:           %ld, %.0f per second of learning\n",
              s.posteriorEvaluations,
              s.totalSeconds > 0 ? s.posteriorEvaluations / s.totalSeconds : 0.0);
  std::printf("peak memory (resident):          %.1f MiB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
