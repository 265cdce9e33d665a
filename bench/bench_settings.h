// The settings of a benchmark driver: cisprog's own defaults, options and
// start-up checks, so a driver takes the command line a user would give.
#pragma once

#include <string>

#include "common/fatal.h"
#include "common/settings.h"
#include "driver/options.h"

inline structForAllConstants benchSettings(int argc, char **argv, std::string &fastafile) {
  installOutOfMemoryHandler();
  structForAllConstants allCons;
  setAllConst(allCons);
  std::string prefix;
  parseOpts(argc, argv, fastafile, prefix, allCons);
  initialChecks(allCons);
  return allCons;
}
