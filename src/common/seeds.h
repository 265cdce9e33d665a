// Every seed word the program starts a stream of draws from, derived from
// the primary seed (-a) by one named function each. Each stream is its own,
// so that what it draws depends on the primary seed and on what the stream
// is for, never on the thread that draws it or on how many streams came
// before. The constants only spread nearby numbers apart; changing one
// changes the results that stream gives.
#pragma once

// Run `run` of the analysis: the primary seed times the run number, modulo
// 2^32. (Run 0 of every analysis starts from 0.)
inline unsigned int runSeed(int primary, int run) {
  return static_cast<unsigned int>(primary) * static_cast<unsigned int>(run);
}

// The seeded motif's search, the same in every run and every part of an
// analysis.
inline unsigned int seededSearchSeed(int primary) {
  return static_cast<unsigned int>(primary) * 2654435761u + 7u;
}

// Shuffle `shuffle` (from 0) of the seeded search's significance, from the
// first value the search's stream gave: one stream per shuffle, so that the
// figure is the same however the shuffles are spread over threads.
inline unsigned int shuffleSeed(unsigned int first, int shuffle) {
  return first + 40503u * static_cast<unsigned int>(shuffle + 1);
}

// The several-motif seeded search of --discover, the same in every run and
// every part of an analysis; its shuffles draw from shuffleSeed of it.
inline unsigned int seededMotifsSeed(int primary) {
  return static_cast<unsigned int>(primary) * 2654435761u + 11u;
}

// Round `round` (from 0) of that search on the input, and the search at width
// `width` (its place among the widths, from 0) of a round or a shuffle, from
// that stream's first word: one stream each, so that the motifs are the same
// however the widths and shuffles are spread over threads.
inline unsigned int searchRoundSeed(unsigned int first, int round) {
  return first ^ (0x9e3779b9u * static_cast<unsigned int>(round + 1));
}
inline unsigned int searchWidthSeed(unsigned int start, int width) {
  return start + 2246822519u * static_cast<unsigned int>(width + 1);
}

// The significance of motif `number` (from 1) of a run's motif table, and
// its known-match E-value: two streams apart, so that a change of either
// leaves the other alone, and one per motif, so that the table is the same
// on any number of threads.
inline unsigned int motifSignificanceSeed(int primary, int number) {
  return static_cast<unsigned int>(primary) * 1000003u + static_cast<unsigned int>(number);
}
inline unsigned int knownMatchSeed(int primary, int number) {
  return motifSignificanceSeed(primary, number) ^ 0x5bd1e995u;
}

// The known-motif enrichment scan of the input, made once per analysis.
inline unsigned int knownEnrichmentSeed(int primary) {
  return static_cast<unsigned int>(primary) * 2246822519u + 11u;
}
