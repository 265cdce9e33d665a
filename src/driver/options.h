// The command line: option parsing, the usage texts, the adjustments after
// parsing, settings.txt and the program directory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/settings.h"

// Seconds a post-processing script may take before it is stopped.
inline constexpr int kDefaultScriptTimeout = 3600;

// What this invocation does with the analysis, beyond its settings: all
// runs or a range of them, a fresh start or a resume, or no runs at all (a
// merge of parts, the scripts on one directory).
struct invocationPlan {
  int firstRun = 0;
  int lastRun = -1;           // -1: the last run of the analysis
  bool rangeGiven = false;    // --runs: no bestSolution, the part of a merge
  bool resume = false;        // --resume: keep the complete runs of -o
  bool merge = false;         // --merge -o OUT PART...
  std::vector<std::string> parts;
  bool scripts = true;        // --no-scripts clears it
  std::string postprocess;    // --postprocess DIR: only the scripts, on DIR
  std::vector<std::string> command;  // the command line, for the resume hint
  unsigned long long maxMemory = 0;  // --max-memory in bytes; 0: the machine's memory
  std::string maxMemoryText;         // as given, for messages
  int scriptTimeout = kDefaultScriptTimeout;  // --script-timeout in seconds; 0: none
};

// Parses the command line into the input file name `f`, the output prefix
// `o` (the -o argument with "/" appended) and the settings. Ends the
// process with a usage text for -h, a bad option, or when -f or -o is
// missing (-f is not needed for --merge, -o not for --postprocess). The
// long options beyond the settings go to `plan` when it is given.
void parseOpts(int argc, char **argv, std::string &f, std::string &o,
               structForAllConstants &allCons, invocationPlan *plan = nullptr);

// Short usage on stderr, then exit status 2.
[[noreturn]] void printUsage(const char *a);

// Full usage on stderr; the caller ends the process.
void printFullUsage(const char *a);

// The full usage text on the given stream.
void printFullUsageTo(std::FILE *e, const char *a);

// The defaults of --discover: the discovery schedule's parts and its own
// run counts, slots and sweeps, each where its option was not given.
void applyDiscoverDefaults(structForAllConstants &allCons);

// With --scale-minima, lowers -S and -C (where not given) to a quarter of
// the number of sequences (at least 3) when that is smaller, and says so.
void scaleMinimaToInput(structForAllConstants &allCons, int sequences);

// Cuts the thread count to the runs and repairs a starting width outside
// the width limits.
void initialChecks(structForAllConstants &allCons);

// Writes the settings report.
void printSettings(std::FILE *fp, const std::string &filename,
                   const structForAllConstants &allCons);

// The program directory, where the scripts live, for the executable at the
// real path exe: the installed script directory relative to it when that
// exists, else the executable's own directory (the build tree).
std::string programDirectoryOf(const std::string &exe);

// programDirectoryOf the running executable, whatever path or link it was
// called by; empty when that cannot be read.
std::string programDirectory();
