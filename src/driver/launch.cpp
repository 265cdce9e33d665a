// The post-processing script launches: each script runs as a child process
// started with an argument vector, never through a shell, in a process
// group of its own (so that a stop or a time limit ends the script with its
// children), for at most the time limit.
#include "driver/launch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "common/fatal.h"
#include "driver/dir_lock.h"
#include "driver/interrupt.h"

extern char **environ;

namespace {

// The file of the program directory that names the interpreters the build
// found.
constexpr const char kInterpreterRecord[] = "interpreters.txt";
// Seconds a stopped script's group has to end on SIGTERM before SIGKILL.
constexpr int kGraceSeconds = 5;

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

// A name is looked for on the search path, a path is taken as it is.
bool interpreterFound(const char *interpreter) {
  if (std::strchr(interpreter, '/') == nullptr) return executableOnPath(interpreter);
  struct stat st;
  return stat(interpreter, &st) == 0 && S_ISREG(st.st_mode) && access(interpreter, X_OK) == 0;
}

// The scripts launched after every run, in the order they run.
constexpr const char *kScripts[] = {"drawSiteLogos.py", "summariseRun.py", "plotRun.r",
                                    "exportRunData.py"};

// A script can be launched when its file is there to be read: the
// interpreter reads it, it need not be executable.
bool scriptPresent(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

std::string baseName(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The program directory as the messages name it.
std::string shownDirectory(const std::string &dir) {
  return dir.empty() ? "the program directory (its path could not be read)" : dir;
}

// What start-up found the chosen interpreters lack, worded as the progress
// file gives it ("python3 is not found"); empty where nothing is lacking.
struct interpreterProblems {
  std::string python;      // no script runs: the plots read the run files with it too
  std::string matplotlib;  // no logos
  std::string rscript;     // no plots
};

interpreterProblems &problems() {
  static interpreterProblems found;
  return found;
}

// Why start-up's check keeps script `name` from being launched; empty when
// its interpreters are there. Launching it would only fail for every run.
std::string interpreterProblem(const std::string &name) {
  const interpreterProblems &p = problems();
  if (name == "plotRun.r") {
    if (!p.rscript.empty()) return p.rscript;
    return p.python.empty() ? "" : p.python + " (the plots read the run files with it)";
  }
  if (!p.python.empty()) return p.python;
  return name == "drawSiteLogos.py" ? p.matplotlib : "";
}

// Why script path is not launched: it is not there, or start-up found what
// it runs with lacking; empty when it is launched.
std::string whyNotLaunched(const std::string &path) {
  const std::string name = baseName(path);
  if (!scriptPresent(path))
    return "it is not in " + shownDirectory(path.substr(0, path.size() - name.size() - 1));
  return interpreterProblem(name);
}

// The environment of every script: the Python the program uses, so that a
// script that starts Python itself (the plots read the run files through
// runfiles.py) starts the same one; and what start-up already said is
// missing.
struct childEnvironment {
  std::vector<std::string> text;
  std::vector<char *> pointers;

  void build(const std::string &missing) {
    text.clear();
    for (char **e = environ; *e != nullptr; e++) {
      const std::string entry = *e;
      if (entry.rfind("CISPROG_PYTHON=", 0) == 0 || entry.rfind("CISPROG_SAID_MISSING=", 0) == 0)
        continue;
      text.push_back(entry);
    }
    text.push_back(std::string("CISPROG_PYTHON=") + pythonInterpreter());
    if (!missing.empty()) text.push_back("CISPROG_SAID_MISSING=" + missing);
    pointers.clear();
    for (std::string &t : text) pointers.push_back(t.data());
    pointers.push_back(nullptr);
  }
};

childEnvironment &scriptEnvironment() {
  static childEnvironment environment = [] {
    childEnvironment e;
    e.build("");
    return e;
  }();
  return environment;
}

// Waits up to `seconds` (0: for ever) for child pid; true when it ended.
bool waitFor(pid_t pid, int seconds, int &status) {
  if (seconds > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
#ifdef SYS_pidfd_open
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    const int pidfd = -1;
#endif
    auto left = [&deadline] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 deadline - std::chrono::steady_clock::now())
          .count();
    };
    bool ended = false;
    // Without pidfds (an old kernel), the child is looked at every 10 ms.
    while (!ended && left() > 0) {
      if (pidfd >= 0) {
        struct pollfd watch = {pidfd, POLLIN, 0};
        const long wait = std::min<long long>(left(), 1 << 30);
        if (poll(&watch, 1, static_cast<int>(wait)) < 0 && errno != EINTR) break;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      const pid_t got = waitpid(pid, &status, WNOHANG);
      ended = got == pid || (got < 0 && errno != EINTR);
    }
    if (pidfd >= 0) close(pidfd);
    if (!ended) return false;
    return true;
  }
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

// Starts argv[0] with argv in a process group of its own, standard streams
// shared (or, when quiet, on /dev/null); -1 when fork fails.
pid_t startChild(const std::vector<char *> &argv, bool quiet) {
  char **env = scriptEnvironment().pointers.data();
  // The child shares our standard streams: let what we wrote come first.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) {
    // Set on both sides of the fork, so that it holds whichever runs first.
    if (pid > 0) setpgid(pid, pid);
    return pid;
  }
  // Only async-signal-safe calls here. The child ends with its parent, and
  // takes SIGINT and SIGTERM, which the parent's threads keep blocked.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (quiet) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
  }
  execvpe(argv[0], argv.data(), env);
  _exit(127);
}

// Runs argv to its end or for at most timeoutSeconds; then its group is
// ended. Returns the exit status, -1 when it could not start or was stopped.
int runChild(const std::vector<char *> &argv, int timeoutSeconds, bool quiet, bool &timedOut) {
  timedOut = false;
  const pid_t pid = startChild(argv, quiet);
  if (pid < 0) return -1;
  scriptGroupStarted(pid);
  int status = 0;
  if (!waitFor(pid, timeoutSeconds, status)) {
    timedOut = true;
    kill(-pid, SIGTERM);
    if (!waitFor(pid, kGraceSeconds, status)) {
      kill(-pid, SIGKILL);
      waitFor(pid, 0, status);
    }
  }
  // What the script started and left behind goes with it.
  kill(-pid, SIGKILL);
  scriptGroupEnded(pid);
  if (timedOut || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Runs one post-processing script to completion as a child process with an
// argument vector (no shell). Its status, and a failure to start it, are
// deliberately ignored: nothing of the run depends on the scripts. A script
// that is not there, or whose interpreter start-up found missing, is not
// launched (start-up said so once); the progress file records why where it
// would have named the launch.
void launchScript(const char *interpreter, const std::string &script,
                  const std::vector<std::string> &args, std::FILE *prog, int timeoutSeconds) {
  const std::string name = baseName(script);
  const std::string why = whyNotLaunched(script);
  if (!why.empty()) {
    if (prog != nullptr) {
      std::fprintf(prog, "%s not launched: %s\n", name.c_str(), why.c_str());
      std::fflush(prog);
    }
    return;
  }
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
  bool timedOut = false;
  runChild(argv, timeoutSeconds, false, timedOut);
  if (!timedOut) return;
  const std::string D = args.size() > 1 ? args[1] : "";
  std::fprintf(stderr,
               "Warning: %s did not end within %d s on %s and was stopped; the run goes on "
               "(--script-timeout sets the limit)\n",
               name.c_str(), timeoutSeconds, D.c_str());
  if (prog != nullptr) {
    std::fprintf(prog, "%s did not end within %d s and was stopped\n", name.c_str(),
                 timeoutSeconds);
    std::fflush(prog);
  }
}

void launchSummaryScript(const std::string &D, const std::string &dir, const std::string &fasta,
                         std::FILE *prog, int timeoutSeconds) {
  launchScript(pythonInterpreter(), dir + "/summariseRun.py",
               {"--", fasta, D + "/info.txt", D + "/pssm.txt", D}, prog, timeoutSeconds);
}

void launchExportsScript(const std::string &D, const std::string &dir, const std::string &fasta,
                         std::FILE *prog, int timeoutSeconds) {
  launchScript(pythonInterpreter(), dir + "/exportRunData.py", {"--", D, fasta, dir}, prog,
               timeoutSeconds);
}

// The user's choice in `variable`, when set and not empty.
const char *chosenInterpreter(const char *variable) {
  const char *chosen = std::getenv(variable);
  return chosen != nullptr && *chosen != '\0' ? chosen : nullptr;
}

struct interpreterChoice {
  std::string python, rscript;
};

// The interpreters of this analysis, chosen once at start-up.
interpreterChoice &chosen() {
  static interpreterChoice choice = [] {
    const char *python = chosenInterpreter("CISPROG_PYTHON");
    const char *rscript = chosenInterpreter("CISPROG_RSCRIPT");
    return interpreterChoice{python ? python : executableOnPath("python3") ? "python3" : "python",
                             rscript ? rscript : "Rscript"};
  }();
  return choice;
}

// What the build recorded in the program directory's interpreters.txt
// ("python=PATH", "rscript=PATH" lines), each kept only when it can be run.
interpreterChoice recordedInterpreters(const std::string &dir) {
  interpreterChoice recorded;
  std::FILE *fp = std::fopen((dir + "/" + kInterpreterRecord).c_str(), "r");
  if (fp == nullptr) return recorded;
  char line[4096];
  while (std::fgets(line, sizeof line, fp) != nullptr) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = text.substr(0, equals), value = text.substr(equals + 1);
    if (value.empty() || !interpreterFound(value.c_str())) continue;
    if (key == "python") recorded.python = value;
    if (key == "rscript") recorded.rscript = value;
  }
  std::fclose(fp);
  return recorded;
}

// Chooses the interpreters of the scripts of program directory dir: for
// Python $CISPROG_PYTHON when set, else the Python with matplotlib that the
// build recorded in dir/interpreters.txt, else python3 when it is on the
// search path, else python; for R $CISPROG_RSCRIPT, else the recorded
// Rscript, else Rscript. Without a call, the choice leaves out the record.
void chooseInterpreters(const std::string &dir) {
  const interpreterChoice recorded = recordedInterpreters(dir);
  chosen().python = chosenInterpreter("CISPROG_PYTHON") ? chosenInterpreter("CISPROG_PYTHON")
                    : !recorded.python.empty()          ? recorded.python
                    : executableOnPath("python3")       ? "python3"
                                                        : "python";
  chosen().rscript = chosenInterpreter("CISPROG_RSCRIPT") ? chosenInterpreter("CISPROG_RSCRIPT")
                     : !recorded.rscript.empty()          ? recorded.rscript
                                                          : "Rscript";
  scriptEnvironment().build("");
}

// Where the interpreter came from, for the messages.
std::string origin(const char *variable) {
  return chosenInterpreter(variable) != nullptr ? std::string(" (") + variable + ")" : "";
}

// Says on the error stream what the chosen interpreters lack: one that
// cannot be found or run, matplotlib; and keeps it for the launches (the
// scripts that would fail for it are not launched). Returns what it said,
// as the scripts are told it (CISPROG_SAID_MISSING).
std::string sayMissingInterpreters() {
  const char *python = pythonInterpreter();
  const char *rscript = rscriptInterpreter();
  const std::string pythonNamed = python + origin("CISPROG_PYTHON");
  const std::string rscriptNamed = rscript + origin("CISPROG_RSCRIPT");
  interpreterProblems &p = problems();
  p = interpreterProblems{};
  std::string missing;
  if (!interpreterFound(python)) {
    std::fprintf(stderr,
                 "Warning: no Python to launch the scripts with: %s is not found; no logo, "
                 "summary page, plot or export will be made (install python3, or name one in "
                 "CISPROG_PYTHON)\n",
                 pythonNamed.c_str());
    p.python = pythonNamed + " is not found";
    missing = "python";
  } else {
    // matplotlib is looked for, not imported, which would take a while.
    std::vector<char *> probe = {
        const_cast<char *>(python), const_cast<char *>("-c"),
        const_cast<char *>("import importlib.util, sys; "
                           "sys.exit(importlib.util.find_spec('matplotlib') is None)"),
        nullptr};
    bool timedOut = false;
    const int status = runChild(probe, 60, true, timedOut);
    if (status == 1) {
      std::fprintf(stderr,
                   "Warning: %s lacks matplotlib: no logo will be drawn (install it for that "
                   "Python, on Debian python3-matplotlib, or name one that has it in "
                   "CISPROG_PYTHON)\n",
                   pythonNamed.c_str());
      p.matplotlib = pythonNamed + " lacks matplotlib";
      missing = "matplotlib";
    } else if (status != 0) {
      std::fprintf(stderr,
                   "Warning: %s cannot be run: no logo, summary page, plot or export will be "
                   "made (name another Python in CISPROG_PYTHON)\n",
                   pythonNamed.c_str());
      p.python = pythonNamed + " cannot be run";
      missing = "python";
    }
  }
  if (!interpreterFound(rscript)) {
    std::fprintf(stderr,
                 "Warning: %s is not found: no plot will be drawn (install R, on Debian "
                 "r-base-core, or name its Rscript in CISPROG_RSCRIPT)\n",
                 rscriptNamed.c_str());
    p.rscript = rscriptNamed + " is not found";
    missing += missing.empty() ? "R" : ",R";
  }
  return missing;
}

// The scripts of program directory dir that are not there.
std::vector<std::string> missingScripts(const std::string &dir) {
  std::vector<std::string> missing;
  for (const char *name : kScripts)
    if (!scriptPresent(dir + "/" + name)) missing.push_back(name);
  return missing;
}

bool noScriptIn(const std::string &dir) {
  return missingScripts(dir).size() == std::size(kScripts);
}

// Empty when at least one script of program directory dir will be launched;
// else why none will, a line for each reason ("  a.py and b.py: R is not
// found\n").
std::string whyNoneLaunched(const std::string &dir) {
  std::vector<std::pair<std::string, std::vector<std::string>>> reasons;
  for (const char *name : kScripts) {
    const std::string why = whyNotLaunched(dir + "/" + name);
    if (why.empty()) return "";
    auto same = std::find_if(reasons.begin(), reasons.end(),
                             [&why](const auto &reason) { return reason.first == why; });
    if (same == reasons.end()) same = reasons.insert(reasons.end(), {why, {}});
    same->second.push_back(name);
  }
  std::string text;
  for (const auto &[why, names] : reasons) {
    text += "  ";
    for (std::size_t i = 0; i < names.size(); i++)
      text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    text += ": " + why + "\n";
  }
  return text;
}

// Where the program directory is, for the messages: beside the executable
// in a build tree, at this path from it when installed.
std::string whereScriptsLive() {
  return std::string("beside its executable in a build, ") + CISPROG_SCRIPT_DIR_FROM_BIN +
         " from it when installed";
}

}  // namespace

void launchScripts(const std::string &D, const std::string &dir, const std::string &fasta,
                   std::FILE *prog, int timeoutSeconds) {
  const char *python = pythonInterpreter();
  // "--" first, so that a path starting with "-" (-o -x) is not read as an option.
  launchScript(python, dir + "/drawSiteLogos.py", {"--", D, D}, prog, timeoutSeconds);
  launchSummaryScript(D, dir, fasta, prog, timeoutSeconds);
  launchScript(rscriptInterpreter(), dir + "/plotRun.r", {"--", D}, prog, timeoutSeconds);
  launchExportsScript(D, dir, fasta, prog, timeoutSeconds);
}

void launchTableScripts(const std::string &D, const std::string &dir, const std::string &fasta,
                        int timeoutSeconds) {
  launchSummaryScript(D, dir, fasta, nullptr, timeoutSeconds);
  launchExportsScript(D, dir, fasta, nullptr, timeoutSeconds);
}

void launchSummary(const std::string &D, const std::string &dir, const std::string &fasta,
                   int timeoutSeconds) {
  launchSummaryScript(D, dir, fasta, nullptr, timeoutSeconds);
}

int postprocess(const std::string &D, const std::string &dir, const std::string &fasta,
                int timeoutSeconds) {
  struct stat st;
  if (stat((D + "/info.txt").c_str(), &st) != 0)
    fatalMessage(stderr, "%s is not a run directory: it has no info.txt (%s).\n", D.c_str(),
                 std::strerror(errno));
  if (noScriptIn(dir))
    fatalMessage(stderr,
                 "The post-processing scripts are not in %s, where this cisprog looks for them "
                 "(%s): nothing "
                 "to launch on %s. Run cisprog where it was built or installed, or through a "
                 "symbolic link to it.\n",
                 shownDirectory(dir).c_str(), whereScriptsLive().c_str(), D.c_str());
  // The analysis it belongs to must not be under way; other run directories
  // of it may be post-processed at the same time.
  lockDirectory(parentDirectory(D), false);
  lockDirectory(D, true);
  checkScripts(dir);
  const std::string why = whyNoneLaunched(dir);
  if (!why.empty())
    fatalMessage(stderr,
                 "No post-processing script can be launched on %s, nothing to do (the "
                 "warnings above say what to install or name):\n%s",
                 D.c_str(), why.c_str());
  launchScripts(D, dir, fasta, nullptr, timeoutSeconds);
  return 0;
}

void checkScripts(const std::string &dir) {
  chooseInterpreters(dir);
  const std::vector<std::string> missing = missingScripts(dir);
  if (missing.size() == std::size(kScripts)) {
    // Nothing will be launched: what the interpreters lack does not matter.
    std::fprintf(stderr,
                 "Warning: the post-processing scripts are not in %s, where this cisprog looks for "
                 "them (%s): "
                 "the runs go on without logos, summary pages, plots or exports\n"
                 "  A copy of the executable elsewhere finds no scripts: run cisprog where it was built or "
                 "installed, or through a symbolic link to it; --no-scripts turns the scripts off "
                 "without this warning\n",
                 shownDirectory(dir).c_str(), whereScriptsLive().c_str());
    return;
  }
  if (!missing.empty()) {
    std::string names;
    for (const std::string &name : missing) names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr,
                 "Warning: %s lacks %s of the post-processing scripts, which will not be "
                 "launched (install cisprog again, or run it where it was built)\n",
                 shownDirectory(dir).c_str(), names.c_str());
  }
  scriptEnvironment().build(sayMissingInterpreters());
}


const char *pythonInterpreter() { return chosen().python.c_str(); }

const char *rscriptInterpreter() { return chosen().rscript.c_str(); }
