// Resuming an analysis that was cut short: the output directory must hold
// the same analysis; its complete runs are kept, the unfinished ones removed
// so that they are made again.
#pragma once

#include <string>
#include <vector>

#include "driver/completion.h"

// Ends the process (exit 1) unless `prefix` holds a settings.txt equal to
// `settings`, the thread count aside.
void checkResumable(const std::string &prefix, const std::string &settings);

// A complete run that a resume keeps, and where it lies.
struct keptRun {
  completionRecord record;
  std::string name;  // its directory under the prefix: runN or bestSolution
};

// The complete runs first .. last of the analysis `identity` under `prefix`,
// bestSolution included; every other run directory of the range is removed.
std::vector<keptRun> keepCompleteRuns(const std::string &prefix, int first, int last,
                                      const analysisIdentity &identity);
