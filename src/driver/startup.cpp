// The start-up sequence, in the order the outputs depend on: nothing is
// created before the options and the input have been checked, and
// settings.txt is complete before the input is read.
#include "driver/startup.h"

#include <cstdio>
#include <sys/stat.h>

#include "common/fatal.h"
#include "common/outfile.h"
#include "driver/completion.h"
#include "driver/resume.h"
#include "sequence/background.h"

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
  std::FILE *input = std::fopen(fastafile.c_str(), "r");
  if (input == nullptr) fileError(fastafile.c_str(), "is not readable");
  std::fclose(input);

  initialChecks(allCons);

  if (plan.resume) {
    checkResumable(prefix, settingsText(fastafile, allCons));
  } else {
    // Nothing is overwritten: an existing directory is an error too.
    if (mkdir(prefix.c_str(), 0777) != 0)
      fileError(prefix.c_str(), " directory cannot be created");
    const std::string settingsPath = prefix + "settings.txt";
    std::FILE *settings = openForWrite(settingsPath);
    printSettings(settings, fastafile, allCons);
    closeChecked(settings, settingsPath);
  }

  FASTA X = readFASTA(fastafile, allCons);
  setBackTable(X, getBackground(X, allCons), allCons.maxw);
  return X;
}

FASTA startUp(int argc, char **argv, structForAllConstants &allCons, std::string &fastafile,
              std::string &prefix) {
  invocationPlan plan;
  readCommandLine(argc, argv, allCons, fastafile, prefix, plan);
  return prepareAnalysis(allCons, fastafile, prefix, plan);
}
