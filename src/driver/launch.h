// The post-processing script launches of a run.
#pragma once

#include <cstdio>
#include <string>

// Chooses the interpreters of the scripts of program directory dir: for
// Python $CISPROG_PYTHON when set, else the Python with matplotlib that the
// build recorded in dir/interpreters.txt, else python3 when it is on the
// search path, else python; for R $CISPROG_RSCRIPT, else the recorded
// Rscript, else Rscript. Without a call, the choice leaves out the record.
void chooseInterpreters(const std::string &dir);

// The interpreters chosen.
const char *pythonInterpreter();
const char *rscriptInterpreter();

// chooseInterpreters, then says once, on the error stream, what the scripts
// will lack: an interpreter that cannot be found or run, matplotlib. The
// scripts are told it was said (CISPROG_SAID_MISSING), so that they do not
// say it again for every run.
void checkInterpreters(const std::string &dir);

// Runs the four scripts of the program directory `dir` on the run directory
// D, one after the other, each to its end or for at most timeoutSeconds (0:
// no limit), each in a process group of its own; `fasta` is the input file
// as the scripts read it. Writes each launch line to the progress file prog
// when it is open. Their results and failures are ignored: nothing of the
// run depends on them.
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
// (with its info.txt). Returns the exit status.
int postprocess(const std::string &D, const std::string &dir, const std::string &fasta,
                int timeoutSeconds);
