// Merge: every check first, then the moves.
#include "driver/merge.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <tuple>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fatal.h"
#include "common/outfile.h"
#include "driver/best_table.h"
#include "driver/completion.h"
#include "driver/dir_lock.h"
#include "driver/run_worker.h"
#include "driver/runs.h"
#include "driver/startup.h"

namespace {

struct partRun {
  completionRecord record;
  std::string part;  // the part as named on the command line
  std::string name;  // runN, or bestSolution when a whole analysis is a part
};

// The run count of a settings.txt, or -1.
int trialsOf(const std::string &settings) {
  const char *key = "Number of distinct runs: ";
  std::size_t at = settings.find(key);
  return at == std::string::npos ? -1 : std::atoi(settings.c_str() + at + std::strlen(key));
}

// The first line of b that differs from a's line at the same place.
std::string firstDifference(const std::string &a, const std::string &b) {
  std::istringstream left(a), right(b);
  std::string l, r;
  while (std::getline(right, r))
    if (!std::getline(left, l) || l != r) return r;
  return "(fewer lines)";
}

// The runs of a part; an unfinished one ends the merge.
std::vector<partRun> runsOf(const std::string &part) {
  std::vector<partRun> runs;
  std::error_code failed;
  for (const auto &entry : std::filesystem::directory_iterator(part, failed)) {
    const std::string name = entry.path().filename().string();
    int run = -1;
    char tail = 0;
    bool isRun = std::sscanf(name.c_str(), "run%d%c", &run, &tail) == 1 && run >= 0;
    if (!isRun && name != "bestSolution") continue;
    std::optional<completionRecord> record = readCompletion(part + "/" + name);
    if (!record || (isRun && record->run != run))
      fatalMessage(stderr, "%s/%s is not complete (no completion marker); make it again with "
                   "--resume before merging.\n", part.c_str(), name.c_str());
    runs.push_back({*record, part, name});
  }
  if (failed) fileError(part.c_str(), "cannot be listed");
  // The listing's order is the file system's: messages name the lowest run.
  std::sort(runs.begin(), runs.end(),
            [](const partRun &a, const partRun &b) { return a.record.run < b.record.run; });
  return runs;
}


// A part left with nothing but what every part holds besides its runs
// (settings.txt, the copy of the standard input) is removed; one that holds
// anything else stays as it is.
void removeEmptiedPart(const std::string &part) {
  std::remove((part + "/settings.txt").c_str());
  std::remove((part + "/" + kInputCopy).c_str());
  rmdir(part.c_str());
}

}  // namespace

int mergeParts(const std::string &prefix, const std::vector<std::string> &parts) {
  // No part may change while it is merged, nor be merged twice at once.
  for (const std::string &part : parts) lockDirectory(part, true);
  // The parts' settings: equal apart from the thread count.
  std::vector<std::string> settings;
  // The analysis started with the earliest part: the merged settings.txt
  // keeps that time, which the summary page gives as the start.
  std::optional<struct timespec> started;
  for (const std::string &part : parts) {
    std::optional<std::string> text = readWholeFile(part + "/settings.txt");
    if (!text) fileError((part + "/settings.txt").c_str(), "is not readable");
    settings.push_back(withoutThreadLine(*text));
    struct stat st;
    if (stat((part + "/settings.txt").c_str(), &st) == 0 &&
        (!started || std::tie(st.st_mtim.tv_sec, st.st_mtim.tv_nsec) <
                         std::tie(started->tv_sec, started->tv_nsec)))
      started = st.st_mtim;
    if (settings.back() != settings.front())
      fatalMessage(stderr, "%s/settings.txt differs from %s/settings.txt: \"%s\".\n",
                   part.c_str(), parts.front().c_str(),
                   firstDifference(settings.front(), settings.back()).c_str());
  }
  const int trials = trialsOf(settings.front());
  if (trials < 1)
    fatalMessage(stderr, "%s/settings.txt gives no number of runs.\n", parts.front().c_str());

  // Every run once, complete, of the same input and settings.
  std::vector<std::optional<partRun>> byRun(trials);
  std::optional<partRun> reference;
  for (const std::string &part : parts) {
    for (partRun &r : runsOf(part)) {
      const std::string where = r.part + "/" + r.name;
      if (!reference) reference = r;
      const std::string first = reference->part + "/" + reference->name;
      if (r.record.identity.input != reference->record.identity.input)
        fatalMessage(stderr, "%s was made from another input than %s.\n", where.c_str(),
                     first.c_str());
      if (r.record.identity.settings != reference->record.identity.settings)
        fatalMessage(stderr, "%s was made with other settings than %s.\n", where.c_str(),
                     first.c_str());
      if (r.record.run >= trials)
        fatalMessage(stderr, "%s is run %d, beyond the %d runs of the analysis.\n",
                     where.c_str(), r.record.run, trials);
      std::optional<partRun> &slot = byRun[r.record.run];
      if (slot)
        fatalMessage(stderr, "run %d is in both %s and %s.\n", r.record.run, slot->part.c_str(),
                     r.part.c_str());
      slot = r;
    }
  }
  for (int run = 0; run < trials; run++)
    if (!byRun[run]) fatalMessage(stderr, "run %d is in none of the parts.\n", run);

  // Renames only: the parts must lie on the output directory's file system.
  std::string out = prefix;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  std::string parent = std::filesystem::path(out).parent_path().string();
  if (parent.empty()) parent = ".";
  struct stat there;
  if (stat(parent.c_str(), &there) != 0) fileError(parent.c_str(), "is not readable");
  for (const std::string &part : parts) {
    struct stat st;
    if (stat(part.c_str(), &st) != 0 || st.st_dev != there.st_dev)
      fatalMessage(stderr, "%s is on another file system than %s; move it beside it first.\n",
                   part.c_str(), prefix.c_str());
  }

  if (mkdir(prefix.c_str(), 0777) != 0)
    fileErrorWithReason(prefix.c_str(), " directory cannot be created", std::strerror(errno));
  lockDirectory(prefix, true);
  const std::string settingsPath = prefix + "settings.txt";
  std::optional<std::string> first = readWholeFile(parts.front() + "/settings.txt");
  std::FILE *fp = openForWrite(settingsPath);
  std::fputs(first->c_str(), fp);
  closeChecked(fp, settingsPath);
  if (started) {
    // Only the page's date depends on it: a file system that refuses the
    // time leaves the merge's own.
    const struct timespec times[2] = {{0, UTIME_OMIT}, *started};
    utimensat(AT_FDCWD, settingsPath.c_str(), times, 0);
  }

  globalBestRecord globalBest;
  for (const std::optional<partRun> &r : byRun) globalBest.offer(r->record.posterior, r->record.run);
  for (const std::optional<partRun> &r : byRun) {
    const std::string from = r->part + "/" + r->name;
    // The best run goes straight to its final name.
    const std::string to = prefix + (r->record.run == globalBest.bestRun
                                         ? std::string("bestSolution")
                                         : "run" + std::to_string(r->record.run));
    if (std::rename(from.c_str(), to.c_str()) != 0)
      fatalMessage(stderr, "%s cannot be moved to %s: %s.\n", from.c_str(), to.c_str(),
                   std::strerror(errno));
    if (r->record.run != globalBest.bestRun) dropSignificance(to);
  }
  for (const std::string &part : parts) removeEmptiedPart(part);
  finishAnalysis(prefix, globalBest.best, globalBest.bestRun, true);
  return 0;
}
