// The start-up sequence, in the order the outputs depend on: nothing is
// created before the options, the input and the memory it needs have been
// checked, and the output directory with its settings.txt is made only once
// the sequences are read. A failure or a stop after the output directory was
// made removes it again, so the same command can simply be run once more.
#include "driver/startup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fatal.h"
#include "common/outfile.h"
#include "driver/completion.h"
#include "driver/dir_lock.h"
#include "driver/launch.h"
#include "driver/memory.h"
#include "driver/resume.h"
#include "learning/seeded_motif.h"
#include "model/model.h"
#include "search/motif_collection.h"
#include "sequence/background.h"

namespace {

// The output directory while it holds only what start-up wrote.
std::string createdDirectory;

void removeStartupOutput() {
  std::error_code ignored;
  std::filesystem::remove_all(createdDirectory, ignored);
}

// No motif keeps fewer sites than -S, and a motif has at most one site per
// sequence; likewise no program keeps fewer sequences than -C.
void warnAboveSequenceCount(const structForAllConstants &allCons, int sequences) {
  if (allCons.minsites > sequences)
    std::fprintf(stderr,
                 "Warning: -S %d is above the number of sequences (%d): no motif can be kept; "
                 "lower -S to at most %d\n",
                 allCons.minsites, sequences, sequences);
  if (allCons.minseqs > sequences)
    std::fprintf(stderr,
                 "Warning: -C %d is above the number of sequences (%d): no program can be kept; "
                 "lower -C to at most %d\n",
                 allCons.minseqs, sequences, sequences);
}

[[noreturn]] void cannotCreate(const std::string &prefix, int errnum) {
  fileErrorWithReason(prefix.c_str(), " directory cannot be created", std::strerror(errnum));
}

// Refuses at once, before a long read, an output directory that could not
// be made: one that exists, or whose parent is missing or closed to us.
// mkdir decides in the end.
void checkOutputCanBeMade(const std::string &prefix) {
  struct stat st;
  if (lstat(prefix.c_str(), &st) == 0) cannotCreate(prefix, EEXIST);
  if (access(parentDirectory(prefix).c_str(), W_OK | X_OK) != 0) cannotCreate(prefix, errno);
}

// The sequences of the standard input as read, for the scripts, which read
// the input again: headers and forward strands, 80 bases a line.
void writeInputCopy(const FASTA &X, const std::string &path) {
  std::FILE *fp = openForWrite(path);
  std::string line;
  for (int i = 0; i < X.num; i++) {
    std::fprintf(fp, ">%s\n", X.header[i].c_str());
    const std::size_t forward = X.revFlag == 1 ? X.seq[i].size() / 2 : X.seq[i].size();
    for (std::size_t at = 0; at < forward; at += 80) {
      line.clear();
      for (std::size_t k = at; k < std::min(forward, at + 80); k++) line += DNA(X.seq[i][k]);
      line += '\n';
      std::fputs(line.c_str(), fp);
    }
  }
  closeChecked(fp, path);
}

// The output directory, locked, with settings.txt; a stop meanwhile finds
// either nothing or all of it to remove.
void createOutput(const std::string &prefix, const std::string &fastafile, const FASTA &X,
                  const structForAllConstants &allCons) {
  {
    std::shared_lock<std::shared_mutex> creating(outputTreeLock());
    if (mkdir(prefix.c_str(), 0777) != 0) cannotCreate(prefix, errno);
    createdDirectory = prefix;
    setFailureCleanup(removeStartupOutput);
  }
  lockDirectory(prefix, true);
  const std::string settingsPath = prefix + "settings.txt";
  std::FILE *settings = openForWrite(settingsPath);
  printSettings(settings, fastafile, allCons);
  closeChecked(settings, settingsPath);
  if (fastafile == kStandardInput) writeInputCopy(X, prefix + kInputCopy);
}

}  // namespace

void readCommandLine(int argc, char **argv, structForAllConstants &allCons,
                     std::string &fastafile, std::string &prefix, invocationPlan &plan) {
  setAllConst(allCons);
  allCons.basepath = programDirectory();
  // Ends with the short usage when -f or -o is missing; prints the "path
  // is" line.
  parseOpts(argc, argv, fastafile, prefix, allCons, &plan);
}

FASTA prepareAnalysis(structForAllConstants &allCons, const std::string &fastafile,
                      const std::string &prefix, const invocationPlan &plan,
                      std::optional<std::vector<seededMotif>> *searched) {
  // "-" is the standard input, which is read once, by the reader.
  if (fastafile != kStandardInput) {
    std::FILE *input = std::fopen(fastafile.c_str(), "r");
    if (input == nullptr)
      fileErrorWithReason(fastafile.c_str(), "is not readable", std::strerror(errno));
    std::fclose(input);
  }

  initialChecks(allCons);
  checkUserCollection();

  if (plan.resume) {
    lockDirectory(prefix, true);
  } else {
    // Nothing is overwritten: an existing directory is an error too.
    checkOutputCanBeMade(prefix);
  }

  const memoryBound bound = boundOfMemory(plan.maxMemory, plan.maxMemoryText);
  FASTA X = readFASTA(fastafile, allCons, readerBound(bound, allCons));
  const int runs = plan.rangeGiven ? plan.lastRun - plan.firstRun + 1 : allCons.trials;
  refuseBeyondMemory(estimateMemory(X, allCons, std::min(allCons.threads, runs)), bound,
                     fastafile.c_str());
  scaleMinimaToInput(allCons, X.num);
  if (allCons.fitBackgroundOrder == 1) {
    // The seeded search reads no background; what it finds is left out of
    // the order's choice, so that the background does not learn the motifs.
    std::vector<seededMotif> found = analysisSeededMotifs(X, allCons);
    allCons.backorder = heldOutOrder(withoutSites(X, found), kMaxFittedBackorder);
    std::printf("Background of order %d (-b), the likeliest in held-out sequences\n",
                allCons.backorder);
    if (searched != nullptr) *searched = std::move(found);
  }
  // The settings that depend on the input are known only now.
  if (plan.resume) checkResumable(prefix, settingsText(fastafile, allCons));
  warnAboveSequenceCount(allCons, X.num);
  setBackTable(X, backgroundFor(X, allCons), allCons.maxw);
  if (allCons.fastWeights == 1) setLogBackSums(X);
  // Built only for its check that the program slots fit the motif slots.
  initializeNullModel(X, allCons);

  if (!plan.resume) {
    createOutput(prefix, fastafile, X, allCons);
  } else if (fastafile == kStandardInput && access((prefix + kInputCopy).c_str(), F_OK) != 0) {
    writeInputCopy(X, prefix + kInputCopy);
  }
  if (plan.scripts) checkScripts(allCons.basepath);
  // The cleanup stays armed until the runs begin (beginRuns).
  return X;
}

std::string scriptInput(const std::string &fastafile, const std::string &prefix) {
  return fastafile == kStandardInput ? prefix + kInputCopy : fastafile;
}

FASTA startUp(int argc, char **argv, structForAllConstants &allCons, std::string &fastafile,
              std::string &prefix) {
  invocationPlan plan;
  readCommandLine(argc, argv, allCons, fastafile, prefix, plan);
  return prepareAnalysis(allCons, fastafile, prefix, plan);
}
