// The start-up sequence, in the order the outputs depend on: nothing is
// created before the options and the input have been checked, and
// settings.txt is complete before the input is read. A failure after the
// output directory was made removes it again, so the same command can simply
// be run once more.
#include "driver/startup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fatal.h"
#include "common/outfile.h"
#include "driver/completion.h"
#include "driver/resume.h"
#include "model/model.h"
#include "sequence/background.h"

namespace {

// The output directory while it holds only what start-up wrote.
std::string createdDirectory;

void removeStartupOutput() {
  std::remove((createdDirectory + "settings.txt").c_str());
  rmdir(createdDirectory.c_str());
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

}  // namespace

void readCommandLine(int argc, char **argv, structForAllConstants &allCons,
                     std::string &fastafile, std::string &prefix, invocationPlan &plan) {
  setAllConst(allCons);
  allCons.basepath = programDirectory();
  // Printed before any option is looked at, so also ahead of a usage text.
  std::printf("path is %s\n", allCons.basepath.c_str());

  // Ends with the short usage when -f or -o is missing.
  parseOpts(argc, argv, fastafile, prefix, allCons, &plan);
}

FASTA prepareAnalysis(structForAllConstants &allCons, const std::string &fastafile,
                      const std::string &prefix, const invocationPlan &plan) {
  // "-" is the standard input, which is read once, by the reader.
  if (fastafile != kStandardInput) {
    std::FILE *input = std::fopen(fastafile.c_str(), "r");
    if (input == nullptr)
      fileErrorWithReason(fastafile.c_str(), "is not readable", std::strerror(errno));
    std::fclose(input);
  }

  initialChecks(allCons);

  if (plan.resume) {
    checkResumable(prefix, settingsText(fastafile, allCons));
  } else {
    // Nothing is overwritten: an existing directory is an error too.
    if (mkdir(prefix.c_str(), 0777) != 0)
      fileErrorWithReason(prefix.c_str(), " directory cannot be created", std::strerror(errno));
    createdDirectory = prefix;
    setFailureCleanup(removeStartupOutput);
    const std::string settingsPath = prefix + "settings.txt";
    std::FILE *settings = openForWrite(settingsPath);
    printSettings(settings, fastafile, allCons);
    closeChecked(settings, settingsPath);
  }

  FASTA X = readFASTA(fastafile, allCons);
  warnAboveSequenceCount(allCons, X.num);
  setBackTable(X, getBackground(X, allCons), allCons.maxw);
  if (allCons.fastWeights == 1) setLogBackSums(X);
  // Built only for its check that the program slots fit the motif slots.
  initializeNullModel(X, allCons);
  setFailureCleanup(nullptr);
  return X;
}

FASTA startUp(int argc, char **argv, structForAllConstants &allCons, std::string &fastafile,
              std::string &prefix) {
  invocationPlan plan;
  readCommandLine(argc, argv, allCons, fastafile, prefix, plan);
  return prepareAnalysis(allCons, fastafile, prefix, plan);
}
