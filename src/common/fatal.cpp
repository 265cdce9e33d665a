// Fatal stops and the out-of-memory handler.
#include "common/fatal.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace {
FatalHook fatalHook = nullptr;
// Taken by the first failing stop only, whichever thread it is on.
std::atomic<FailureCleanup> failureCleanup{nullptr};
}  // namespace

void setFatalHook(FatalHook hook) { fatalHook = hook; }

void setFailureCleanup(FailureCleanup cleanup) { failureCleanup.store(cleanup); }

void endProcess(int status) {
  std::fflush(nullptr);
  if (status != 0) {
    if (FailureCleanup cleanup = failureCleanup.exchange(nullptr)) cleanup();
  }
  if (fatalHook != nullptr) fatalHook(status);
  std::_Exit(status);
}

void fileError(const char *filename, const char *errorString) {
  std::fprintf(stderr, "%s %s.\n", filename, errorString);
  endProcess(kExitFailure);
}

void fileErrorWithReason(const char *filename, const char *errorString, const char *reason) {
  std::fprintf(stderr, "%s %s: %s.\n", filename, errorString, reason);
  endProcess(kExitFailure);
}

void printError(const char *str) {
  std::fprintf(stderr, "%s  \n", str);
  std::fprintf(stderr, "Exiting...  \n");
  endProcess(kExitFailure);
}

void fatalMessage(std::FILE *stream, const char *format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stream, format, args);
  va_end(args);
  endProcess(kExitFailure);
}

namespace {
[[noreturn]] void outOfMemory() {
  // No allocation here: write(2) the fixed message directly.
  static const char message[] = "malloc failed.\n";
  ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
  (void)ignored;
  endProcess(kExitFailure);
}
}  // namespace

void installOutOfMemoryHandler() { std::set_new_handler(outOfMemory); }
