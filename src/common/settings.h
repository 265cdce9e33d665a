// The settings record of an analysis and its built-in defaults. Filled once at
// start-up (driver/options), read by every operation afterwards.
#pragma once

#include <string>

// The built-in defaults; the full usage text prints these same values.
inline constexpr double kDefaultPseudo = 0.1;
inline constexpr double kDefaultPseudoGamma = 1.0;
inline constexpr double kDefaultPseudoP = 0.1;
inline constexpr double kDefaultPseudoA = 0.1;
inline constexpr int kDefaultIter = 5000;
inline constexpr int kDefaultImprove = 500;
inline constexpr int kDefaultTrials = 10;
inline constexpr int kDefaultMinw = 6;
inline constexpr int kDefaultMaxw = 200;
inline constexpr int kDefaultInitw = 12;
inline constexpr int kDefaultMinsites = 20;
inline constexpr int kDefaultMinseqs = 20;
inline constexpr int kDefaultBackorder = 2;
// The highest background order --fit-background-order considers.
inline constexpr int kMaxFittedBackorder = 5;
inline constexpr int kDefaultR = 15;
inline constexpr int kDefaultM = 30;
inline constexpr int kDefaultVerbose = 1;
inline constexpr int kDefaultSeed = 1;
inline constexpr int kDefaultThreads = 2;
inline constexpr double kDefaultZprob = 1.0;
// Starts of the seeded motif's search where it is on (with --discover, or
// asked for by --seeded-starts); off otherwise.
inline constexpr int kDefaultSeededStarts = 1000;

// The discovery pipeline's own defaults, in force with --discover wherever the
// option was not given (the bare command keeps those above).
inline constexpr int kDiscoverTrials = 4;
inline constexpr int kDiscoverIter = 1000;
inline constexpr int kDiscoverImprove = 100;
inline constexpr int kDiscoverM = 12;
inline constexpr int kDiscoverR = 8;
// Wide enough for the widest binding sites; a wider "motif" is mostly a
// stretch of sequence that two inputs share.
inline constexpr int kDiscoverMaxw = 30;
// Chains each discovery run starts, halved by their evidence (--chains).
inline constexpr int kDefaultChains = 8;
// Sweeps whose sites are averaged at the end of a discovery run
// (--posterior-sweeps).
inline constexpr int kDefaultPosteriorSweeps = 200;

// Every setting of an analysis, one field per option (flags as 0 or 1).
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
  int exact;           // 1: models are scored by the exact collapsed score (--exact)
  int seededStarts;    // starts of the seeded motif's search, 0: none (--seeded-starts)
  bool seededStartsGiven;  // --seeded-starts was on the command line
  int discover;        // 1: the discovery pipeline (--discover)
  int evidence;        // 1: the discovery schedule, models compared by their evidence (--evidence)
  int chains;          // chains of a discovery run, halved by evidence (--chains)
  int posteriorSweeps; // sweeps whose sites are averaged, 0: none (--posterior-sweeps)
  int pooledBackground;  // 1: one background of all sequences (--pooled-background)
  int scaleMinima;     // 1: -S and -C scaled down to small inputs (--scale-minima)
  int fitBackgroundOrder;  // 1: -b chosen by held-out likelihood (--fit-background-order)
  int polishMotifs;    // 1: motifs polished by expectation-maximisation (--polish-motifs)
  int trimEdges;       // 1: edge columns kept only where their bases pay for them (--trim-edges)
  int expectedPresence;  // 1: programs weighed with the motifs' expected presence (--expected-presence)
  int likeliestPrograms;  // 1: each sequence reported in its likeliest program (--likeliest-programs)
  // The options met on the command line, as their letters ('t', 'm', ...) or
  // long names, so that --discover changes only the defaults of the others.
  std::string given;
  int keepLowComplexity;  // 1: motifs of low complexity may be significant (--keep-low-complexity)
  int fastWeights;     // 1: the site draw's window weights in integer log-odds (--fast-weights)
  bool fastWeightsGiven;  // --fast-weights or --no-fast-weights was on the command line
};

// True when the option (a letter or a long name) was on the command line.
bool optionGiven(const structForAllConstants &allCons, const std::string &option);

// Stores the defaults in every field except basepath.
void setAllConst(structForAllConstants &allCons);
