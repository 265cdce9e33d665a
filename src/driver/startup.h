// Start-up: from the command line to a sequence store with its window table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/settings.h"
#include "driver/options.h"
#include "search/seeded_search.h"
#include "sequence/fasta.h"

// The defaults, the program directory ("path is" line) and the options.
void readCommandLine(int argc, char **argv, structForAllConstants &allCons,
                     std::string &fastafile, std::string &prefix, invocationPlan &plan);

// The name of the copy of the standard input in the output directory.
inline constexpr const char kInputCopy[] = "input.fa";

// Checks the input and the output directory (or, for a resume, locks the
// one there and checks its settings), reads the sequences, checks the
// memory they need, computes their background and only then creates the
// output directory with its settings.txt (and, for the standard input, its
// copy). Ends the process on any failure, removing what it made; that
// removal stays armed until the runs begin. With --fit-background-order the
// seeded motifs are searched for here, before the background, and handed
// out through `searched` (when given) for the runs.
FASTA prepareAnalysis(structForAllConstants &allCons, const std::string &fastafile,
                      const std::string &prefix, const invocationPlan &plan,
                      std::optional<std::vector<seededMotif>> *searched = nullptr);

// The input as the scripts read it: the file, or the copy of the standard
// input in the output directory.
std::string scriptInput(const std::string &fastafile, const std::string &prefix);

// Both of the above for a plain analysis.
FASTA startUp(int argc, char **argv, structForAllConstants &allCons, std::string &fastafile,
              std::string &prefix);
