// The command line: option parsing, the usage texts, the adjustments after
// parsing, settings.txt and the program directory.
#pragma once

#include <cstdio>
#include <string>

#include "common/settings.h"

// Parses the command line into the input file name `f`, the output prefix
// `o` (the -o argument with "/" appended) and the settings. Ends the
// process with a usage text for -h, a bad option, or when -f or -o is
// missing.
void parseOpts(int argc, char **argv, std::string &f, std::string &o,
               structForAllConstants &allCons);

// Short usage on stderr, then exit status 2.
[[noreturn]] void printUsage(const char *a);

// Full usage on stderr; the caller ends the process.
void printFullUsage(const char *a);

// The full usage text on the given stream.
void printFullUsageTo(std::FILE *e, const char *a);

// Cuts the thread count to the runs and repairs a starting width outside
// the width limits.
void initialChecks(structForAllConstants &allCons);

// Writes the settings report.
void printSettings(std::FILE *fp, const std::string &filename,
                   const structForAllConstants &allCons);

// The program directory, where the scripts live, for the executable at the
// real path exe: the installed script directory relative to it when that
// exists, else the executable's own directory (the build tree).
std::string programDirectoryOf(const std::string &exe);

// programDirectoryOf the running executable, whatever path or link it was
// called by; empty when that cannot be read.
std::string programDirectory();
