// Fatal stops: every failure of the program ends here, from any thread, after
// its message has been written and every stdio stream flushed.
#pragma once

#include <cstdio>

// Exit statuses: 0 success (and -h), 2 short usage, 1 every other failure.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Flushes every stdio stream and ends the process at once with `status`.
[[noreturn]] void endProcess(int status);

// Writes "%s %s.\n" (name, blank, text, full stop) to stderr and exits 1.
[[noreturn]] void fileError(const char *filename, const char *errorString);

// fileError with the reason after the text: "%s %s: %s.\n".
[[noreturn]] void fileErrorWithReason(const char *filename, const char *errorString,
                                      const char *reason);

// Writes "%s  \n" then "Exiting...  \n" to stderr and exits 1.
[[noreturn]] void printError(const char *str);

// Writes a printf-style message to `stream` and exits 1. Whatever the stream,
// the error stream ends up with the message and a line end: a message meant
// for the standard output (the sampler's dead ends) is written there as it
// always was and again on the error stream, so no failure is silent there.
[[noreturn]] void fatalMessage(std::FILE *stream, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Makes a failed allocation anywhere end the process with "malloc failed.\n".
void installOutOfMemoryHandler();

// A function that every failing stop (status other than 0) calls once,
// after the flush and before the process ends: start-up removes with it
// what it created. nullptr disarms it.
using FailureCleanup = void (*)();
void setFailureCleanup(FailureCleanup cleanup);

// A function every stop message calls before it is written (from any
// thread): the live progress line clears itself with it. nullptr disarms it.
using StopMessageHook = void (*)();
void setBeforeStopMessage(StopMessageHook hook);

// For harnesses that must survive a fatal stop (the fuzzer): when a hook is
// set, endProcess calls it after flushing, with the exit status; the hook
// leaves by throwing. nullptr restores the plain exit.
using FatalHook = void (*)(int status);
void setFatalHook(FatalHook hook);
