// The live progress line on a terminal's error stream.
#include "driver/progress.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <sys/ioctl.h>
#include <unistd.h>

#include "common/fatal.h"
#include "driver/run_worker.h"

namespace {

// One writer of the terminal at a time: the drawer, the driver's progress
// lines and a stop message.
std::mutex drawLock;
bool drawing = false;        // a live line is being kept up
bool lineShown = false;      // and is on the terminal now
bool stdoutOnTerminal = false;

void clearLineLocked() {
  if (!lineShown) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  lineShown = false;
}

// A fatal stop's message must start on a clean line, and nothing be drawn
// after it.
void clearForStopMessage() {
  std::lock_guard<std::mutex> hold(drawLock);
  clearLineLocked();
  drawing = false;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string clock(double seconds) {
  const long s = static_cast<long>(seconds);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

const char *phaseName(int phase) {
  static const char *const names[] = {"starting", "sampling",  "site sweeps", "programs",
                                      "climbing", "cleaning",  "exploring",   "writing"};
  return phase >= 0 && phase <= runStatus::kWriting ? names[phase] : "?";
}

size_t terminalWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
  return 80;
}

}  // namespace

liveProgress::liveProgress(int runs, int workers, globalBestRecord &globalBest)
    : slots_(static_cast<size_t>(std::max(workers, 0))), runs_(runs), globalBest_(globalBest),
      start_(now()) {
  if (isatty(STDERR_FILENO) != 1) return;
  {
    std::lock_guard<std::mutex> hold(drawLock);
    drawing = true;
    stdoutOnTerminal = isatty(STDOUT_FILENO) == 1;
  }
  setBeforeStopMessage(clearForStopMessage);
  drawer_ = std::thread([this] { loop(); });
}

liveProgress::~liveProgress() { stop(); }

void liveProgress::stop() {
  if (!drawer_.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(wake_);
    stopping_ = true;
  }
  stopRequested_.notify_all();
  drawer_.join();
  setBeforeStopMessage(nullptr);
  std::lock_guard<std::mutex> hold(drawLock);
  clearLineLocked();
  drawing = false;
}

void liveProgress::loop() {
  std::unique_lock<std::mutex> wait(wake_);
  while (!stopping_) {
    const std::string line = compose();
    {
      std::lock_guard<std::mutex> hold(drawLock);
      if (drawing) {
        // The cursor goes back to the line's start: what a script child
        // writes meanwhile then covers the line instead of trailing it.
        std::fprintf(stderr, "\r%s\x1b[K\r", line.c_str());
        std::fflush(stderr);
        lineShown = true;
      }
    }
    // A few times a second at most.
    stopRequested_.wait_for(wait, std::chrono::milliseconds(250), [this] { return stopping_; });
  }
}

std::string liveProgress::compose() const {
  int finished = 0;
  std::string running;
  for (const runStatus &s : slots_) {
    finished += s.finished.load(std::memory_order_relaxed);
    const int run = s.run.load(std::memory_order_relaxed);
    if (run < 0) continue;
    const int phase = s.phase.load(std::memory_order_relaxed);
    char text[96];
    if (phase == runStatus::kIdle || phase == runStatus::kWriting || phase == runStatus::kCleaning)
      std::snprintf(text, sizeof text, "%srun %d %s", running.empty() ? "" : ", ", run,
                    phaseName(phase));
    else
      std::snprintf(text, sizeof text, "%srun %d %s %lld", running.empty() ? "" : ", ", run,
                    phaseName(phase), s.sweep.load(std::memory_order_relaxed));
    running += text;
  }
  double best;
  int bestRun;  // -100 until a run is recorded
  {
    std::lock_guard<std::mutex> hold(globalBest_.lock);
    best = globalBest_.best;
    bestRun = globalBest_.bestRun;
  }
  const double elapsed = now() - start_;
  char head[64];
  std::snprintf(head, sizeof head, "%d/%d runs done, ", finished, runs_);
  std::string line = head + clock(elapsed) + " elapsed";
  if (finished > 0 && finished < runs_)
    line += ", ~" + clock(elapsed * (runs_ - finished) / finished) + " left";
  if (bestRun != -100) {
    char text[64];
    std::snprintf(text, sizeof text, "; best %.2f", best);
    line += text;
  }
  // The runs last: on a narrow terminal they are what is cut.
  if (!running.empty()) line += "; " + running;
  // One terminal line: a longer one would wrap and no longer be rewritten.
  const size_t width = terminalWidth() - 1;
  if (line.size() > width) line.resize(width);
  return line;
}

void printProgress(const char *format, ...) {
  std::lock_guard<std::mutex> hold(drawLock);
  if (stdoutOnTerminal) clearLineLocked();
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);
}
