// The live progress line: while the error stream is a terminal, one line
// there, rewritten in place a few times a second, shows the runs finished,
// each running run's phase and sweep, the best posterior so far, the time
// elapsed and an estimate of the time left; it is cleared at the end. When
// the error stream is not a terminal nothing of this is written at all.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/run_status.h"

struct globalBestRecord;

// The progress line's drawing thread and the status slots it reads.
class liveProgress {
 public:
  // `runs` runs to make on `workers` worker threads; the best posterior is
  // read from `globalBest` under its lock. Draws only when stderr is a
  // terminal.
  liveProgress(int runs, int workers, globalBestRecord &globalBest);
  liveProgress(const liveProgress &) = delete;
  liveProgress &operator=(const liveProgress &) = delete;
  ~liveProgress();

  // The status slot of worker p, which its runs publish to.
  runStatus *slot(int p) { return &slots_[static_cast<size_t>(p)]; }

  // Stops drawing and clears the line.
  void stop();

 private:
  void loop();
  std::string compose() const;

  std::vector<runStatus> slots_;
  int runs_;
  globalBestRecord &globalBest_;
  double start_;
  std::mutex wake_;
  std::condition_variable stopRequested_;
  bool stopping_ = false;
  std::thread drawer_;
};

// A progress line of the driver on the standard output ("run N, seed N",
// the join lines): printed and flushed; while the live line is drawn on the
// same terminal, it is cleared first so the two do not mix.
void printProgress(const char *format, ...) __attribute__((format(printf, 1, 2)));
