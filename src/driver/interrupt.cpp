// The stop on SIGINT and SIGTERM. A dedicated thread waits for the signals
// (blocked everywhere else), so the stop may take locks and remove files;
// while it holds the output-tree lock exclusively no worker can create
// anything, and the process ends before the lock is ever released.
#include "driver/interrupt.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <pthread.h>
#include <set>
#include <sys/stat.h>
#include <thread>

#include "common/fatal.h"
#include "common/outfile.h"

namespace {

enum class stage { startUp, runs, other };

struct runRegistry {
  std::mutex lock;
  stage now = stage::startUp;
  std::map<int, std::string> underWay;  // run -> its directory
  std::vector<int> complete;
  std::string command;
  std::set<int> scriptGroups;  // process groups of the scripts under way
};

runRegistry &registry() {
  static runRegistry r;
  return r;
}

// A shell word: quoted unless it holds only characters a shell leaves alone.
std::string shellWord(const std::string &word) {
  bool plain = !word.empty();
  for (char c : word)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || std::string("-_./=:,+@%").find(c) != std::string::npos))
      plain = false;
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string runList(std::vector<int> runs) {
  std::sort(runs.begin(), runs.end());
  std::string text;
  for (std::size_t k = 0; k < runs.size(); k++)
    text += (k == 0 ? "" : ", ") + std::to_string(runs[k]);
  return text;
}

[[noreturn]] void stopAnalysis(int signal) {
  std::unique_lock<std::shared_mutex> nothingCreated(outputTreeLock());
  runRegistry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  // A script's own children are in its group: none lives on.
  for (int group : r.scriptGroups) kill(-group, SIGTERM);
  const char *name = signal == SIGINT ? "SIGINT" : "SIGTERM";
  if (r.now != stage::runs) {
    std::fprintf(stderr, "Stopped by %s%s.\n", name,
                 r.now == stage::startUp ? " during start-up; nothing was made" : "");
    endProcess(128 + signal);
  }
  std::vector<int> removed;
  for (const auto &[run, D] : r.underWay) {
    std::error_code ignored;
    std::filesystem::remove_all(D, ignored);
    removed.push_back(run);
  }
  std::fprintf(stderr, "Stopped by %s; complete: %s%s", name,
               r.complete.empty() ? "no run" : ("runs " + runList(r.complete)).c_str(),
               removed.empty() ? ".\n" : "; the unfinished runs ");
  if (!removed.empty()) std::fprintf(stderr, "%s were removed.\n", runList(removed).c_str());
  std::fprintf(stderr, "To finish the analysis: %s --resume\n", r.command.c_str());
  endProcess(128 + signal);
}

}  // namespace

void startInterruptHandler() {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::thread([stops] {
    int signal = 0;
    while (sigwait(&stops, &signal) != 0) {
    }
    stopAnalysis(signal);
  }).detach();
}

void beginRuns(const std::vector<std::string> &command) {
  runRegistry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.command.clear();
  for (const std::string &word : command) {
    if (word == "--resume") continue;  // given once, at the end
    r.command += (r.command.empty() ? "" : " ") + shellWord(word);
  }
  // What start-up made stays from here on; under the lock, so that a stop
  // either removes it as start-up's or reports it as the analysis's.
  setFailureCleanup(nullptr);
  r.now = stage::runs;
}

void beginOtherWork() {
  runRegistry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.now = stage::other;
}

void scriptGroupStarted(int group) {
  runRegistry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.scriptGroups.insert(group);
}

void scriptGroupEnded(int group) {
  runRegistry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.scriptGroups.erase(group);
}

bool beginRun(int run, const std::string &D) {
  std::shared_lock<std::shared_mutex> creating(outputTreeLock());
  bool made = mkdir(D.c_str(), 0777) == 0;
  runRegistry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.underWay[run] = D;
  return made;
}

void publishRun(int run, const std::string &from, const std::string &to) {
  std::shared_lock<std::shared_mutex> creating(outputTreeLock());
  if (std::rename(from.c_str(), to.c_str()) != 0)
    fileErrorWithReason(to.c_str(), "is not writable", std::strerror(errno));
  runRegistry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.underWay.erase(run);
  r.complete.push_back(run);
}

void keepRun(int run) {
  runRegistry &r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.complete.push_back(run);
}
