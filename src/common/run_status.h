// What a worker's current run is doing: its phase of learning and the sweep
// within it, written by the run's own thread and read by the live progress
// line from another. Relaxed atomics: a reader may see a value a sweep old,
// and the run's results never depend on them.
#pragma once

#include <atomic>

// One worker's slot: its current run, phase and sweep, and its finished runs.
struct runStatus {
  // The phases as the progress line names them; 0 before learning.
  enum : int { kIdle = 0, kSampling, kSiteSweeps, kPrograms, kClimbing, kCleaning, kExploring,
               kWriting };
  std::atomic<int> run{-1};         // the run being made, -1 between runs
  std::atomic<int> phase{kIdle};
  std::atomic<long long> sweep{0};  // sweep (or step) within the phase
  std::atomic<int> finished{0};     // runs this worker has completed

  void publish(int p, long long s) {
    phase.store(p, std::memory_order_relaxed);
    sweep.store(s, std::memory_order_relaxed);
  }
};
