// Sweeps of the Gibbs site move over random stores: time per call, stored
// positions weighed per second, and heap allocations per call (counted by
// replacing the global operator new in this program only); the window
// weights in double precision and as fast weights (the *Fast benchmarks),
// on the widest vector path the processor has (CISPROG_SIMD=avx2 or scalar
// caps it).
#include <benchmark/benchmark.h>

#include <random>

#include "allocation_counter.h"
#include "model/init.h"
#include "references.h"
#include "sampler/fast_weights.h"
#include "sampler/posterior.h"
#include "sampler/site_moves.h"
#include "sequence/background.h"
#include "test_store.h"

namespace {

struct benchSetup {
  structForAllConstants allCons;
  FASTA X;
  modelStruct model;
};

// `sequences` random sequences of 500 bases on both strands, three motifs
// of the given width at random sites.
benchSetup makeSetup(int width, int sequences) {
  structForAllConstants allCons = testsupport::defaultSettings();
  allCons.m = 3;
  allCons.r = 3;
  allCons.initw = width;
  allCons.minw = width < 6 ? width : 6;
  std::mt19937 rng(11);
  std::vector<std::string> seqs;
  for (int i = 0; i < sequences; i++) seqs.push_back(testsupport::randomDNA(rng, 500, 0.002));
  FASTA X = testsupport::storeFromSequences(seqs, allCons);
  seedWord seeds = 7;
  modelStruct model = initializeRandomModel(X, allCons, seeds);
  return {allCons, std::move(X), std::move(model)};
}

// The position weights computed the plain way, through the window scores
// and the window table one position at a time: the yardstick for the
// weights of the move.
void plainWindowScores(benchmark::State &state) {
  benchSetup s = makeSetup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const modelStruct &model = s.model;
  long calls = 0;
  for (auto _ : state) {
    for (int i = 0; i < model.numOfSequences; i++)
      for (int k = 0; k < model.numOfMotifs; k++) {
        double sum = 0;
        for (int p = 0; p < s.X.length[i]; p++) {
          double a = testsupport::windowCountProduct(s.X, model, k, i, p);
          if (a != 0) sum += a / tableOfBackground(s.X, i, p, model.motifs[k].w);
        }
        benchmark::DoNotOptimize(sum);
        calls++;
      }
  }
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The weights of the move alone (no draw, no bookkeeping).
template <bool fast>
void siteWeightsOnly(benchmark::State &state) {
  benchSetup s = makeSetup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  modelStruct &model = s.model;
  std::vector<double> weights(2000);
  runWorkspace run;
  run.reserve(s.X, model);
  long calls = 0;
  for (auto _ : state) {
    for (int i = 0; i < model.numOfSequences; i++)
      for (int k = 0; k < model.numOfMotifs; k++) {
        double sum = 0;
        if (!fast || !fastSiteWeights(s.X, model, k, i, 0.01, 1.0, s.allCons.pseudo,
                                      weights.data(), run, sum))
          sum = siteWeights(s.X, model, k, i, 0.01, 1.0, weights.data(), run);
        benchmark::DoNotOptimize(sum);
        calls++;
      }
  }
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The sum of window ratios, once per sequence and motif.
void ratioSumFast(benchmark::State &state) {
  benchSetup s = makeSetup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  modelStruct &model = s.model;
  runWorkspace run;
  run.reserve(s.X, model);
  long calls = 0;
  for (auto _ : state) {
    for (int i = 0; i < model.numOfSequences; i++)
      for (int k = 0; k < model.numOfMotifs; k++) {
        benchmark::DoNotOptimize(logWindowRatioSum(s.X, i, model.motifs[k], s.allCons.pseudo, run));
        calls++;
      }
  }
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// state.range(0): motif width; state.range(1): number of sequences.
template <bool fast>
void sweepSamplez(benchmark::State &state) {
  benchSetup s = makeSetup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  s.allCons.fastWeights = fast ? 1 : 0;
  const FASTA &X = s.X;
  modelStruct &model = s.model;
  const structForAllConstants &allCons = s.allCons;
  runWorkspace run(7);
  run.reserve(X, model);
  long calls = 0, positions = 0;
  long before = testsupport::allocationCount.load();
  for (auto _ : state) {
    for (int i = 0; i < model.numOfSequences; i++)
      for (int k = 0; k < model.numOfMotifs; k++) {
        benchmark::DoNotOptimize(samplezAO(X, model, k, i, 1.0, allCons, run));
        calls++;
        positions += X.length[i];
      }
  }
  long allocated = testsupport::allocationCount.load() - before;
  state.counters["ns_per_call"] =
      benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate |
                                                         benchmark::Counter::kInvert);
  state.counters["positions_per_s"] =
      benchmark::Counter(static_cast<double>(positions), benchmark::Counter::kIsRate);
  state.counters["allocs_per_call"] = static_cast<double>(allocated) / static_cast<double>(calls);
}

}  // namespace

BENCHMARK(sweepSamplez<false>)
    ->Name("sweepSamplez")
    ->ArgsProduct({{8, 12, 30, 100, 200}, {200}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(sweepSamplez<true>)
    ->Name("sweepSamplezFast")
    ->ArgsProduct({{8, 12, 30, 100, 200}, {200}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(siteWeightsOnly<false>)
    ->Name("siteWeightsOnly")
    ->ArgsProduct({{8, 12, 30, 200}, {200}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(siteWeightsOnly<true>)
    ->Name("siteWeightsOnlyFast")
    ->ArgsProduct({{8, 12, 30, 200}, {200}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ratioSumFast)->ArgsProduct({{8, 12, 30, 200}, {200}})->Unit(benchmark::kMillisecond);
BENCHMARK(plainWindowScores)->ArgsProduct({{8, 30, 200}, {200}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
