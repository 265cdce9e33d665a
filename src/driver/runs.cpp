// The runs: their division over worker threads, the run worker from seed to
// complete run directory, the best run kept under one lock, the script
// launches and the final move of the best run to bestSolution.
#include "driver/runs.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/fatal.h"
#include "common/outfile.h"
#include "learning/schedule.h"
#include "model/cleanup.h"
#include "model/consistency.h"
#include "model/init.h"
#include "model/model.h"
#include "report/report.h"
#include "report/site_files.h"
#include "sampler/posterior.h"

extern char **environ;

namespace {

// The process-wide best run; the only data the workers write in common.
std::mutex globalBestLock;
double globalBest = -DBL_MAX;
int globalBestRun = -100;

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
  pid_t pid;
  if (posix_spawnp(&pid, interpreter, nullptr, nullptr, argv.data(), environ) != 0) return;
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void launchScripts(const std::string &D, const threadStruct &task, std::FILE *prog) {
  const std::string &dir = task.allCons->basepath;
  const std::string &fasta = task.fastafile;
  const char *python = pythonInterpreter();
  launchScript(python, dir + "/drawSiteLogos.py", {D, D}, prog);
  launchScript(python, dir + "/summariseRun.py", {fasta, D + "/info.txt", D + "/pssm.txt", D},
               prog);
  launchScript("Rscript", dir + "/plotRun.r", {D}, prog);
  launchScript(python, dir + "/exportRunData.py", {D, fasta, dir}, prog);
}

void performRun(threadStruct &task, int i) {
  const FASTA &X = *task.X;
  const structForAllConstants &allCons = *task.allCons;
  unsigned int seeds = static_cast<unsigned int>(allCons.seed) * static_cast<unsigned int>(i);

  const std::string D = task.prefix + "/run" + std::to_string(i);
  std::fprintf(stdout, "run %d, seed %d\n", i, static_cast<int>(seeds));
  std::fflush(stdout);
  // An existing directory is reported and used; a missing one makes the
  // first file below fail.
  if (mkdir(D.c_str(), 0777) != 0) std::fprintf(stdout, "run %d directory already there\n", i);

  modelStruct M = initializeRandomModel(X, allCons, seeds);

  const std::string likePath = D + "/posteriors.txt", progPath = D + "/progress.txt";
  const std::string infoPath = D + "/info.txt", pssmPath = D + "/pssm.txt";
  std::FILE *like = allCons.verbose == 2 ? openForWrite(likePath) : nullptr;
  std::FILE *prog = allCons.verbose > 0 ? openForWrite(progPath) : nullptr;
  std::FILE *info = openForWrite(infoPath);
  std::FILE *pssm = openForWrite(pssmPath);

  modelStruct cleanedUp;
  {
    modelStruct learned = learnModel(X, M, like, prog, allCons, seeds);
    cleanedUp = cleanUpModel(learned, allCons);
  }
  checkConsistencyAndPrint(X, cleanedUp, "quitting at cleanedup", allCons);

  printinfo(X, cleanedUp, info, allCons);
  printv(cleanedUp, pssm, allCons);
  printAllMotifs(cleanedUp, pssm, allCons);
  printAllConsensus(cleanedUp, pssm, allCons);
  double current = fullPosterior(X, cleanedUp, allCons);
  std::fprintf(pssm, "\nFull posterior for run %d is %lf\n", i, current);

  {
    std::lock_guard<std::mutex> hold(globalBestLock);
    // A task best that is not a number would otherwise shut out every
    // later run of the task.
    if (i == task.tStart || current > task.best || std::isnan(task.best)) {
      task.best = current;
      task.bestRun = i;
    }
    if (task.best > globalBest) {
      globalBest = task.best;
      globalBestRun = task.bestRun;
    }
  }

  if (like != nullptr) closeChecked(like, likePath);
  closeChecked(pssm, pssmPath);
  closeChecked(info, infoPath);
  writeSiteFiles(D, X, cleanedUp, allCons);

  launchScripts(D, task, prog);
  if (prog != nullptr) closeChecked(prog, progPath);
}

}  // namespace

const char *pythonInterpreter() {
  static const char *const name = executableOnPath("python3") ? "python3" : "python";
  return name;
}

std::vector<std::pair<int, int>> partitionRuns(int trials, int threads) {
  std::vector<std::pair<int, int>> ranges;
  int tasks = trials, threadCount = threads, tStart = 0;
  for (int p = 0; p < threads; p++) {
    int s = static_cast<int>(std::ceil(static_cast<double>(tasks) / threadCount));
    ranges.emplace_back(tStart, tStart + s);
    tStart += s;
    tasks -= s;
    threadCount--;
  }
  return ranges;
}

void *forThreading(void *arguments) {
  threadStruct &task = *static_cast<threadStruct *>(arguments);
  for (int i = task.tStart; i < task.tEnd; i++) performRun(task, i);
  return nullptr;
}

int runAll(const std::string &fastafile, const std::string &prefix, const FASTA &X,
           const structForAllConstants &allCons) {
  // Built only for its check that the program slots fit the motif slots.
  initializeNullModel(X, allCons);

  const int threads = allCons.threads;
  std::vector<threadStruct> tasks(threads);
  std::vector<pthread_t> handles(threads);
  std::vector<std::pair<int, int>> ranges = partitionRuns(allCons.trials, threads);
  for (int p = 0; p < threads; p++) {
    threadStruct &task = tasks[p];
    task.prefix = prefix;
    task.fastafile = fastafile;
    task.X = &X;
    task.allCons = &allCons;
    task.tStart = ranges[p].first;
    task.tEnd = ranges[p].second;
    if (pthread_create(&handles[p], nullptr, forThreading, &task) != 0)
      fatalMessage(stderr, "Thread %d cannot be started.\n", p);
    std::fprintf(stdout, "Thread %d: %d to %d\n", p, task.tStart, task.tEnd);
  }
  for (int p = 0; p < threads; p++) {
    if (pthread_join(handles[p], nullptr) != 0)
      fatalMessage(stderr, "Thread %d cannot be joined.\n", p);
    std::fprintf(stdout, "In main: thread %d has completed\n", p);
    std::lock_guard<std::mutex> hold(globalBestLock);
    std::fprintf(stdout, "globalbest is %lf at run %d\n", globalBest, globalBestRun);
  }

  std::lock_guard<std::mutex> hold(globalBestLock);
  if (globalBestRun == -100)
    fatalMessage(stderr, "No run recorded a posterior; %s/bestSolution was not made.\n",
                 prefix.c_str());
  const std::string from = prefix + "/run" + std::to_string(globalBestRun);
  const std::string to = prefix + "/bestSolution";
  if (std::rename(from.c_str(), to.c_str()) != 0)
    fatalMessage(stderr, "%s cannot be renamed to %s.\n", from.c_str(), to.c_str());
  std::fprintf(stdout, "\nDone; exitting.\nOutput is in %s/bestSolution\n", prefix.c_str());
  return 0;
}
