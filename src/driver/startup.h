// Start-up: from the command line to a sequence store with its window table.
#pragma once

#include <string>

#include "common/settings.h"
#include "sequence/fasta.h"

// Settles the settings from the command line, checks the input, creates the
// output directory with its settings.txt, reads the sequences and computes
// their background. Ends the process on a usage text or any failure.
FASTA startUp(int argc, char **argv, structForAllConstants &allCons, std::string &fastafile,
              std::string &prefix);
