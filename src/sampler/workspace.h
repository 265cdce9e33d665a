// What one run owns besides its models: its seed word, the scratch of the
// moves and the statistics of its schedule. The run worker creates one per
// run and passes it down; nothing of a run lives in a global or per thread,
// so runs are independent of the threads that perform them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/random.h"
#include "common/run_status.h"
#include "model/model.h"
#include "sampler/exact_score.h"
#include "sampler/fast_weights.h"
#include "sampler/posterior.h"

// What the learning schedule did, for benchmarks and tests.
struct LearnStats {
  long posteriorEvaluations = 0;  // fullPosterior calls, all phases
  double totalSeconds = 0;        // wall time of the whole schedule
  // With --likeliest-programs, the evidence of the programs as the
  // evidence chose them, before each sequence went to its likeliest one:
  // the run's evidence (NaN until then).
  double chosenProgramsEvidence = std::numeric_limits<double>::quiet_NaN();
  // The sweeps and wall time of each sweeping phase, in schedule order.
  struct phase {
    const char *name;
    long long sweeps = 0;
    double seconds = 0;
  };
  phase phases[5] = {{"sampling"}, {"extra site sweeps"}, {"program resampling"},
                     {"hill climbing"}, {"program counts"}};

  // Iterations and wall time of the sampling phase.
  int samplingSweeps() const { return static_cast<int>(phases[0].sweeps); }
  double samplingSeconds() const { return phases[0].seconds; }
};

// Everything one run owns but its models; see the top of this file.
struct runWorkspace {
  seedWord seeds;
  // Scratch of the moves, grown to the largest call seen and then reused, so
  // a sweep allocates nothing.
  std::vector<double> siteWeights;     // one slot per stored position, then no site
  std::vector<double> frequencies;     // [4j + b]: column j's frequency of base b
  std::vector<double> columnBounds;    // [j]: the greedy pick's bound on columns j.. of a window
  std::vector<double> programWeights;  // one per program slot
  std::vector<double> emptyMarks;      // running sums over the empty programs
  exactTables exact;                   // the exact score's tables, with --exact
  posteriorTerms posterior;            // the schedule's evaluations reuse these
  // Window background products of the sequence the site moves are on, one
  // entry per width (a workspace serves the moves on one store).
  struct windowProducts {
    const double *back = nullptr;  // the sequence's background array
    int w = 0, length = 0;
    bool asked = false;  // asked for on that sequence (not only made ahead)
    std::vector<double> products;
  };
  static constexpr int kBackgroundSlots = 16;
  std::vector<windowProducts> backgrounds = std::vector<windowProducts>(kBackgroundSlots);
  int nextBackground = 0;
  std::vector<int> backgroundWidths;  // the widths made in one pass (scratch)
  // How many of them a sequence of that length uses: all for ordinary
  // lengths, fewer for long sequences, so that they hold about 2^18 doubles
  // (besides the one entry a single very long sequence needs).
  int backgroundSlots(int length) const {
    return std::clamp((1 << 18) / std::max(length, 1), 1, static_cast<int>(backgrounds.size()));
  }
  // The codes of that sequence as the vector path reads them.
  std::vector<std::uint64_t> pairCodes;
  const unsigned char *pairCodesOf = nullptr;
  int pairCodesLength = 0;
  fastWeightScratch fast;  // the fast weights' scratch, with --fast-weights
  LearnStats stats;
  runStatus *status = nullptr;  // where the run shows its phase, or null

  // Shows the phase and sweep the run is in (for the live progress line).
  void publish(int phase, long long sweep) {
    if (status != nullptr) status->publish(phase, sweep);
  }

  runWorkspace() = default;
  explicit runWorkspace(unsigned int seed) : seeds(seed) {}

  // Grows the site-move scratch to `positions` stored positions and motifs
  // up to maxW wide.
  void fitSites(int positions, int maxW) {
    grow(siteWeights, static_cast<std::size_t>(positions) + 1);
    grow(frequencies, static_cast<std::size_t>(maxW) * 4);
    grow(columnBounds, static_cast<std::size_t>(maxW) + 1);
  }

  // Sizes every scratch array for the store and the model so that no later
  // move allocates.
  void reserve(const FASTA &X, const modelStruct &eModel) {
    int longest = 0;
    for (int i = 0; i < X.num; i++) longest = std::max(longest, X.length[i]);
    fitSites(longest, eModel.maxW);
    for (int t = 0; t < backgroundSlots(longest); t++)
      grow(backgrounds[t].products, static_cast<std::size_t>(longest));
    backgroundWidths.reserve(backgrounds.size());
    grow(pairCodes, static_cast<std::size_t>(longest));
    // The fast weights read X.logBackSums, which start-up fills only when
    // they are on: without them their scratch (three arrays the length of
    // the longest sequence) would be held and never read.
    if (!X.logBackSums.empty())
      fast.fit(longest, eModel.maxW, eModel.numOfSequences, eModel.numOfMotifs);
    grow(programWeights, static_cast<std::size_t>(eModel.numOfRegProgs));
    grow(emptyMarks, static_cast<std::size_t>(eModel.numOfRegProgs));
  }

  template <typename T>
  static void grow(std::vector<T> &v, std::size_t n) {
    if (v.size() < n) v.resize(n);
  }
};
