// The runs over worker threads (to be completed).
#include "driver/runs.h"

void *forThreading(void *arguments) { return arguments; }

int runAll(const std::string &, const std::string &, const FASTA &, const structForAllConstants &) {
  return 0;
}
