// Start-up: from the command line to a sequence store with its window table.
#pragma once

#include <string>

#include "common/settings.h"
#include "driver/options.h"
#include "sequence/fasta.h"

// The defaults, the program directory ("path is" line) and the options.
void readCommandLine(int argc, char **argv, structForAllConstants &allCons,
                     std::string &fastafile, std::string &prefix, invocationPlan &plan);

// Checks the input, creates the output directory with its settings.txt (or,
// for a resume, checks the one there), reads the sequences and computes
// their background. Ends the process on any failure.
FASTA prepareAnalysis(structForAllConstants &allCons, const std::string &fastafile,
                      const std::string &prefix, const invocationPlan &plan);

// Both of the above for a plain analysis.
FASTA startUp(int argc, char **argv, structForAllConstants &allCons, std::string &fastafile,
              std::string &prefix);
