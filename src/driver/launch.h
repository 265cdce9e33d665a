// The post-processing script launches of a run.
#pragma once

#include <cstdio>
#include <string>

// The interpreter the Python scripts are launched with: $CISPROG_PYTHON when
// set, else python3 when it is on the search path, else python.
const char *pythonInterpreter();

// The R script interpreter: $CISPROG_RSCRIPT when set, else Rscript.
const char *rscriptInterpreter();

// Runs the four scripts of the program directory `dir` on the run directory
// D, one after the other, each to its end; `fasta` is the input file name as
// given. Writes each launch line to the progress file prog when it is open.
// Their results and failures are ignored: nothing of the run depends on them.
void launchScripts(const std::string &D, const std::string &dir, const std::string &fasta,
                   std::FILE *prog);

// Runs the summary page script alone on the run directory D.
void launchSummary(const std::string &D, const std::string &dir, const std::string &fasta);

// Runs again the scripts that read the motif table (the summary page and the
// exports) on the run directory D, once its table is complete.
void launchTableScripts(const std::string &D, const std::string &dir, const std::string &fasta);
