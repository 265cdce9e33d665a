// Test support: random inputs with a consistent random starting model, for
// property tests of anything that takes a model (moves, clean-up, reports).
//
//   testsupport::RandomModelSpec spec;      // defaults: 12 sequences of 40 bases
//   spec.rev = 1; spec.initw = 6; spec.seed = 17;
//   testsupport::RandomModelCase c = testsupport::buildRandomModel(spec);
//   // c.X, c.model, c.allCons, c.seeds (the seed word after initialisation)
//
// Everything is reproducible from spec.seed: the sequences come from a
// generator seeded with it, the model from a seed word equal to it.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "driver/settings.h"
#include "model/init.h"
#include "model/model.h"
#include "sequence/fasta.h"
#include "test_store.h"

namespace testsupport {

struct RandomModelSpec {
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
  unsigned int seeds = 0;  // the run's seed word after initialisation
};

// The settings a spec stands for (defaults elsewhere).
inline structForAllConstants settingsFor(const RandomModelSpec &spec) {
  structForAllConstants allCons = defaultSettings();
  allCons.rev = spec.rev;
  allCons.minw = spec.minw;
  allCons.initw = spec.initw;
  allCons.maxw = spec.maxw;
  allCons.r = spec.r;
  allCons.m = spec.m;
  allCons.zprob = spec.zprob;
  return allCons;
}

// Random sequences (with N runs when asked), read back through the reader,
// and a random starting model on them.
inline RandomModelCase buildRandomModel(const RandomModelSpec &spec) {
  RandomModelCase c;
  c.allCons = settingsFor(spec);
  std::mt19937 rng(spec.seed);
  const int shortest = spec.minLength < 0 ? spec.length : spec.minLength;
  for (int i = 0; i < spec.numOfSequences; i++) {
    int length = shortest + static_cast<int>(rng() % (spec.length - shortest + 1));
    c.sequences.push_back(randomDNA(rng, length, spec.nProbability));
  }
  for (size_t i = 0; i < c.sequences.size(); i++)
    c.fasta += ">s" + std::to_string(i + 1) + "\n" + c.sequences[i] + "\n";
  c.X = storeFromText(c.fasta, c.allCons);
  c.seeds = spec.seed;
  c.model = initializeRandomModel(c.X, c.allCons, c.seeds);
  return c;
}

}  // namespace testsupport
