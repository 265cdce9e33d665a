// Test support: random inputs with a consistent random starting model, for
// property tests of anything that takes a model (moves, clean-up, reports).
//
//   testsupport::RandomModelOptions options;  // defaults: 12 sequences of 40 bases
//   options.rev = 1; options.initw = 6; options.seed = 17;
//   testsupport::RandomModelCase c = testsupport::buildRandomModel(options);
//   // c.X, c.model, c.allCons, c.seeds (the seed word after initialisation)
//
// Everything is reproducible from options.seed: the sequences come from a
// generator seeded with it, the model from a seed word equal to it.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "common/settings.h"
#include "model/init.h"
#include "model/model.h"
#include "sequence/fasta.h"
#include "test_store.h"

namespace testsupport {

struct RandomModelOptions {
  int numOfSequences = 12;
  int length = 40;          // longest forward length
  int minLength = -1;       // shortest forward length; -1 means all are `length` long
  double nProbability = 0;  // chance of an N run starting at a position
  int rev = 1;              // 1: both strands stored
  int minw = 4;
  int initw = 6;
  int maxw = 20;
  int r = 3;                // program slots
  int m = 3;                // motif slots
  double zprob = 1.0;
  unsigned int seed = 1;
};

struct RandomModelCase {
  structForAllConstants allCons;
  std::vector<std::string> sequences;  // forward text of each record
  std::string fasta;                   // the FASTA text the store was read from
  FASTA X;
  modelStruct model;
  seedWord seeds = 0;  // the run's seed word after initialisation
};

// The settings these options stand for (defaults elsewhere).
inline structForAllConstants settingsFor(const RandomModelOptions &options) {
  structForAllConstants allCons = defaultSettings();
  allCons.rev = options.rev;
  allCons.minw = options.minw;
  allCons.initw = options.initw;
  allCons.maxw = options.maxw;
  allCons.r = options.r;
  allCons.m = options.m;
  allCons.zprob = options.zprob;
  return allCons;
}

// Random sequences (with N runs when asked), read back through the reader,
// and a random starting model on them.
inline RandomModelCase buildRandomModel(const RandomModelOptions &options) {
  RandomModelCase c;
  c.allCons = settingsFor(options);
  std::mt19937 rng(options.seed);
  const int shortest = options.minLength < 0 ? options.length : options.minLength;
  for (int i = 0; i < options.numOfSequences; i++) {
    int length = shortest + static_cast<int>(rng() % (options.length - shortest + 1));
    c.sequences.push_back(randomDNA(rng, length, options.nProbability));
  }
  for (size_t i = 0; i < c.sequences.size(); i++)
    c.fasta += ">s" + std::to_string(i + 1) + "\n" + c.sequences[i] + "\n";
  c.X = storeFromText(c.fasta, c.allCons);
  c.seeds = options.seed;
  c.model = initializeRandomModel(c.X, c.allCons, c.seeds);
  return c;
}

}  // namespace testsupport
