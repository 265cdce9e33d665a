// The completion marker of a run: a small file written last in every run
// directory, once all its other files are closed and checked. A run
// directory without a valid marker is unfinished. The marker also holds
// what a merge or a resume needs: the exact posterior and the identity of
// the analysis the run belongs to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/settings.h"
#include "sequence/fasta.h"

// The marker's name in a run directory.
inline constexpr const char *kCompletionFile = "complete.txt";

// What makes runs parts of one analysis: the same sequences, and the same
// settings apart from the thread count.
struct analysisIdentity {
  std::uint64_t input = 0;     // of the sequence store: headers and codes
  std::uint64_t settings = 0;  // of settings.txt without its thread line,
                               // with the real-valued settings exactly
  bool operator==(const analysisIdentity &) const = default;
};

// What a run's marker holds.
struct completionRecord {
  int run = -1;
  double posterior = 0;  // the full posterior, exactly as compared
  analysisIdentity identity;
};

// The identity of the analysis of these sequences, input name and settings.
analysisIdentity identityOf(const FASTA &X, const std::string &fastafile,
                            const structForAllConstants &allCons);

// settings.txt as printSettings writes it for these settings.
std::string settingsText(const std::string &fastafile, const structForAllConstants &allCons);

// A settings.txt text without the line of the thread count, which may
// differ between the pieces of one analysis.
std::string withoutThreadLine(const std::string &settings);

// Writes D's marker under a temporary name, then moves it into place
// through publish(from, to), which registers the run as complete.
void writeCompletion(const std::string &D, const completionRecord &record,
                     void (*publish)(int run, const std::string &from, const std::string &to));

// The marker of run directory D, or nothing when it is missing or not a
// whole marker.
std::optional<completionRecord> readCompletion(const std::string &D);

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::string &path);
