// Fatal stops and the out-of-memory handler.
#include "common/fatal.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace {
FatalHook fatalHook = nullptr;
// Taken by the first failing stop only, whichever thread it is on.
std::atomic<FailureCleanup> failureCleanup{nullptr};
std::atomic<StopMessageHook> stopMessageHook{nullptr};

void beforeStopMessage() {
  if (StopMessageHook hook = stopMessageHook.load()) hook();
}
}  // namespace

void setFatalHook(FatalHook hook) { fatalHook = hook; }

void setFailureCleanup(FailureCleanup cleanup) { failureCleanup.store(cleanup); }

void setBeforeStopMessage(StopMessageHook hook) { stopMessageHook.store(hook); }

void endProcess(int status) {
  std::fflush(nullptr);
  if (status != 0) {
    if (FailureCleanup cleanup = failureCleanup.exchange(nullptr)) cleanup();
  }
  if (fatalHook != nullptr) fatalHook(status);
  std::_Exit(status);
}

void fileError(const char *filename, const char *errorString) {
  beforeStopMessage();
  std::fprintf(stderr, "%s %s.\n", filename, errorString);
  endProcess(kExitFailure);
}

void fileErrorWithReason(const char *filename, const char *errorString, const char *reason) {
  beforeStopMessage();
  std::fprintf(stderr, "%s %s: %s.\n", filename, errorString, reason);
  endProcess(kExitFailure);
}

void printError(const char *str) {
  beforeStopMessage();
  std::fprintf(stderr, "%s  \n", str);
  std::fprintf(stderr, "Exiting...  \n");
  endProcess(kExitFailure);
}

void fatalMessage(std::FILE *stream, const char *format, ...) {
  beforeStopMessage();
  // Formatted once into a fixed buffer: the stop may come from a failed
  // allocation's neighbourhood, and both streams get the same text.
  char text[2048];
  std::va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const std::size_t length = n < 0 ? 0 : std::min<std::size_t>(n, sizeof text - 1);
  if (stream != stderr) std::fwrite(text, 1, length, stream);
  std::fwrite(text, 1, length, stderr);
  if (length == 0 || text[length - 1] != '\n') std::fputc('\n', stderr);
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
