// The post-processing script launches: each script runs to completion as a
// child process started with an argument vector, never through a shell.
#include "driver/launch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool executableOnPath(const char *name) {
  // Without PATH the launcher searches the system's default path, so the
  // interpreter is looked for there too.
  std::string dirs;
  if (const char *path = std::getenv("PATH")) {
    dirs = path;
  } else {
    dirs.resize(confstr(_CS_PATH, nullptr, 0));
    if (dirs.empty()) return false;
    confstr(_CS_PATH, dirs.data(), dirs.size());
    dirs.pop_back();  // the terminating null
  }
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

// Runs one post-processing script to completion as a child process with an
// argument vector (no shell). Its status, and a failure to start it, are
// deliberately ignored: nothing of the run depends on the scripts.
void launchScript(const char *interpreter, const std::string &script,
                  const std::vector<std::string> &args, std::FILE *prog) {
  if (prog != nullptr) {
    std::string line = std::string(interpreter) + " " + script;
    for (const std::string &a : args) line += " " + a;
    line += "\n";
    std::fputs(line.c_str(), prog);
    std::fflush(prog);
  }
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(interpreter));
  argv.push_back(const_cast<char *>(script.c_str()));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  // The child shares our standard streams: let what we wrote come first.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    // Only async-signal-safe calls here. The child ends with its parent, and
    // takes SIGINT and SIGTERM, which the parent's threads keep blocked.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvp(interpreter, argv.data());
    _exit(127);
  }
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void launchSummaryScript(const std::string &D, const std::string &dir, const std::string &fasta,
                         std::FILE *prog) {
  launchScript(pythonInterpreter(), dir + "/summariseRun.py",
               {"--", fasta, D + "/info.txt", D + "/pssm.txt", D}, prog);
}

void launchExportsScript(const std::string &D, const std::string &dir, const std::string &fasta,
                         std::FILE *prog) {
  launchScript(pythonInterpreter(), dir + "/exportRunData.py", {"--", D, fasta, dir}, prog);
}

}  // namespace

void launchScripts(const std::string &D, const std::string &dir, const std::string &fasta,
                   std::FILE *prog) {
  const char *python = pythonInterpreter();
  // "--" first, so that a path starting with "-" (-o -x) is not read as an option.
  launchScript(python, dir + "/drawSiteLogos.py", {"--", D, D}, prog);
  launchSummaryScript(D, dir, fasta, prog);
  launchScript(rscriptInterpreter(), dir + "/plotRun.r", {"--", D}, prog);
  launchExportsScript(D, dir, fasta, prog);
}

void launchTableScripts(const std::string &D, const std::string &dir, const std::string &fasta) {
  launchSummaryScript(D, dir, fasta, nullptr);
  launchExportsScript(D, dir, fasta, nullptr);
}

void launchSummary(const std::string &D, const std::string &dir, const std::string &fasta) {
  launchSummaryScript(D, dir, fasta, nullptr);
}

namespace {
// The user's choice in `variable`, when set and not empty.
const char *chosenInterpreter(const char *variable) {
  const char *chosen = std::getenv(variable);
  return chosen != nullptr && *chosen != '\0' ? chosen : nullptr;
}
}  // namespace

const char *pythonInterpreter() {
  static const char *const name = [] {
    if (const char *chosen = chosenInterpreter("CISPROG_PYTHON")) return chosen;
    return executableOnPath("python3") ? "python3" : "python";
  }();
  return name;
}

const char *rscriptInterpreter() {
  static const char *const name = [] {
    const char *chosen = chosenInterpreter("CISPROG_RSCRIPT");
    return chosen != nullptr ? chosen : "Rscript";
  }();
  return name;
}
