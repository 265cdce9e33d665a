// cisprog: start-up, then the runs; or the merge of parts, or only the
// scripts on one run directory.
#include <optional>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "driver/interrupt.h"
#include "driver/launch.h"
#include "driver/merge.h"
#include "driver/runs.h"
#include "driver/startup.h"
#include "driver/streams.h"

int main(int argc, char **argv) {
  // Before anything else, so that a stop during start-up is orderly too.
  startInterruptHandler();
  guardStandardStreams();
  installOutOfMemoryHandler();
  structForAllConstants allCons;
  std::string fastafile;
  std::string prefix;
  invocationPlan plan;
  readCommandLine(argc, argv, allCons, fastafile, prefix, plan);
  if (plan.merge) {
    beginOtherWork();
    return mergeParts(prefix, plan.parts);
  }
  if (!plan.postprocess.empty()) {
    beginOtherWork();
    return postprocess(plan.postprocess, allCons.basepath, fastafile, plan.scriptTimeout);
  }
  std::optional<std::vector<seededMotif>> searched;
  FASTA X = prepareAnalysis(allCons, fastafile, prefix, plan, &searched);
  return runAll(fastafile, prefix, X, allCons, plan, searched ? &*searched : nullptr);
}
