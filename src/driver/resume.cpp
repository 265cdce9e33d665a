// Resume: what of an interrupted analysis is kept.
#include "driver/resume.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "common/fatal.h"

void checkResumable(const std::string &prefix, const std::string &settings) {
  const std::string path = prefix + "settings.txt";
  std::optional<std::string> there = readWholeFile(path);
  if (!there) fileError(path.c_str(), "is not readable, so there is no analysis to resume");
  if (withoutThreadLine(*there) != withoutThreadLine(settings))
    fatalMessage(stderr,
                 "%s records other settings than these; resume with the options of that "
                 "analysis.\n",
                 path.c_str());
}

std::vector<keptRun> keepCompleteRuns(const std::string &prefix, int first, int last,
                                      const analysisIdentity &identity) {
  // performRun writes the completion marker as its last file, so a directory without one was cut
  // short. A marker with another identity counts the same as none.
  auto completeRun = [&](const std::string &name) -> std::optional<completionRecord> {
    std::optional<completionRecord> record = readCompletion(prefix + name);
    if (!record || !(record->identity == identity)) return std::nullopt;
    return record;
  };
  std::vector<keptRun> kept;
  // finishAnalysis makes bestSolution by renaming a run directory, so its run number can only come
  // from the record. It is read before the loop, which needs that number to spot a duplicate.
  std::optional<completionRecord> best = completeRun("bestSolution");
  if (best && best->run >= first && best->run <= last) kept.push_back({*best, "bestSolution"});
  for (int run = first; run <= last; run++) {
    const std::string name = "run" + std::to_string(run);
    if (!std::filesystem::exists(prefix + name)) continue;
    std::optional<completionRecord> record = completeRun(name);
    // With bestSolution holding run 3, a run3 directory is not kept as well, so no run enters the
    // result twice.
    if (record && record->run == run && !(best && best->run == run)) {
      kept.push_back({*record, name});
      continue;
    }
    // Stale files must not stay behind, since performRun goes on in a directory that already
    // exists.
    std::error_code failed;
    std::filesystem::remove_all(prefix + name, failed);
    if (failed) fileError((prefix + name).c_str(), "cannot be removed");
    std::fprintf(stdout, "run %d was not finished: removed, to be made again\n", run);
  }
  return kept;
}
