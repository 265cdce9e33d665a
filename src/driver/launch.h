// The post-processing script launches of a run.
#pragma once

#include <cstdio>
#include <string>

// The interpreters chosen.
const char *pythonInterpreter();
const char *rscriptInterpreter();

// Chooses the interpreters of the scripts of program directory dir (the
// user's in CISPROG_PYTHON/CISPROG_RSCRIPT, else those the build recorded
// there, else the search path's) and says once, on the error stream, what
// the scripts will lack: the scripts themselves, an interpreter that cannot
// be found or run, matplotlib. A script that would fail for it is not
// launched (Python: none; Rscript: the plots; matplotlib: the logos). The
// scripts are told what was said (CISPROG_SAID_MISSING), so that they do not
// say it again for every run.
void checkScripts(const std::string &dir);

// Runs the four scripts of the program directory `dir` on the run directory
// D, one after the other, each to its end or for at most timeoutSeconds (0:
// no limit), each in a process group of its own; `fasta` is the input file
// as the scripts read it. Writes each launch line to the progress file prog
// when it is open, or that a script is not launched and why (it is missing,
// or checkScripts found its interpreter lacking). Their
// results and failures are ignored: nothing of the run depends on them.
void launchScripts(const std::string &D, const std::string &dir, const std::string &fasta,
                   std::FILE *prog, int timeoutSeconds);

// Runs the summary page script alone on the run directory D.
void launchSummary(const std::string &D, const std::string &dir, const std::string &fasta,
                   int timeoutSeconds);

// Runs again the scripts that read the motif table (the summary page and the
// exports) on the run directory D, once its table is complete.
void launchTableScripts(const std::string &D, const std::string &dir, const std::string &fasta,
                        int timeoutSeconds);

// --postprocess: the scripts on run directory D alone, which must be one
// (with its info.txt), and at least one script must be there with what it
// runs with. Returns the exit status.
int postprocess(const std::string &D, const std::string &dir, const std::string &fasta,
                int timeoutSeconds);
