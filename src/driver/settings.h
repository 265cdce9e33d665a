// The settings record, the command line, the usage texts and settings.txt.
#pragma once

#include <cstdio>
#include <string>

struct structForAllConstants {
  double pseudo;       // pseudocount of every motif column count (-p)
  double pseudoGamma;  // pseudocount of every program size (-g)
  double pseudoP;      // pseudocount for a program to have a motif (-Y)
  double pseudoA;      // pseudocount for a program not to have a motif (-N)
  int iter;            // iterations of the sampling phase (-i)
  int improve;         // convergence criterion, extra site sweeps (-c)
  int trials;          // independent runs (-t)
  int minw;            // minimum motif width (-w)
  int maxw;            // maximum motif width (-W)
  int initw;           // starting width (-s)
  int minsites;        // minimum sites of a motif (-S)
  int minseqs;         // minimum sequences of a program (-C)
  int rev;             // 1: both strands; 0: forward only (-R)
  int backorder;       // order of the background Markov model (-b)
  int r;               // program slots (-r)
  int m;               // motif slots (-m)
  int verbose;         // 0, 1 or 2 (-v)
  int seed;            // primary seed (-a)
  int threads;         // worker threads (-n)
  std::string basepath;  // the program directory, where the scripts live
  int entropy;         // 1: remove low-information motifs (-e)
  double zprob;        // initial probability of a motif in a sequence (-z)
};

// Stores the defaults in every field except basepath.
void setAllConst(structForAllConstants &allCons);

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

// Cuts the thread count to the runs and repairs a starting width outside
// the width limits.
void initialChecks(structForAllConstants &allCons);

// Writes the settings report.
void printSettings(std::FILE *fp, const std::string &filename,
                   const structForAllConstants &allCons);

// The program directory for the invocation path argv0: its part before the
// last "/", or the directory of the running executable when it has none.
std::string programDirectory(const char *argv0);
