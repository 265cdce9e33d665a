// The runs of an analysis: their division over threads, the best solution.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/settings.h"
#include "driver/options.h"
#include "search/seeded_search.h"
#include "sequence/fasta.h"

// The run ranges [tStart, tEnd) of each thread: contiguous, the earlier
// threads taking the larger shares.
std::vector<std::pair<int, int>> partitionRuns(int trials, int threads);

// The second half of main: the runs of the plan (all, a range, or those a
// resume still needs) over threads, the rename to bestSolution and the final
// message. Returns the exit status. The runs are offered `searched` when
// start-up already searched for the seeded motifs, else the search is made
// here.
int runAll(const std::string &fastafile, const std::string &prefix, const FASTA &X,
           const structForAllConstants &allCons, const invocationPlan &plan = {},
           const std::vector<seededMotif> *searched = nullptr);

// The closing lines of a whole analysis: bestSolution made from the best
// run (already there when `moved`), `made` called on its path, and the final
// message. Ends the process when there is no best run or the rename fails.
void finishAnalysis(const std::string &prefix, double best, int bestRun, bool moved,
                    const std::function<void(const std::string &)> &made = {});
