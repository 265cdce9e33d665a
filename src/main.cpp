// cisprog: start-up, then the runs.
#include <string>

#include "common/fatal.h"
#include "driver/runs.h"
#include "driver/startup.h"
#include "driver/streams.h"

int main(int argc, char **argv) {
  guardStandardStreams();
  installOutOfMemoryHandler();
  structForAllConstants allCons;
  std::string fastafile;
  std::string prefix;
  FASTA X = startUp(argc, argv, allCons, fastafile, prefix);
  return runAll(fastafile, prefix, X, allCons);
}
