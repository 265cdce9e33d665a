// An analysis cut short by SIGINT or SIGTERM: it stops at once, removes the
// run directories that were not finished (so no half-written report is
// left), says which runs are complete and how to resume, and exits with
// 128 plus the signal number. The run workers tell it where each run stands.
#pragma once

#include <string>
#include <vector>

// Blocks both signals in the calling thread, and so in every thread it
// starts afterwards, and starts the thread that waits for them; main calls
// it first. Until the runs begin a stop says "during start-up", and what
// start-up made is removed by its failure cleanup (common/fatal.h).
void startInterruptHandler();

// From here on a stop reports the runs, and what start-up made is kept on a
// failure (its cleanup is disarmed); `command` is the command line, for the
// resume hint.
void beginRuns(const std::vector<std::string> &command);

// A merge or the scripts alone: a stop only says that it was stopped.
void beginOtherWork();

// The process group of a script under way, ended with the analysis on a
// stop; 0 once it has ended.
void scriptGroupStarted(int group);
void scriptGroupEnded(int group);

// Creates run directory D (permission bits 0777) and counts the run as under
// way; returns whether mkdir succeeded.
bool beginRun(int run, const std::string &D);

// Moves the run's completion marker from `from` to `to`, its last step, and
// counts the run as complete. A failed move is a fatal stop.
void publishRun(int run, const std::string &from, const std::string &to);

// Counts a run already complete before this process started (a resume).
void keepRun(int run);
