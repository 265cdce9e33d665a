#include <gtest/gtest.h>

#include <random>

#include "model/consistency.h"
#include "model/init.h"
#include "test_store.h"

// A random start passes every check of the consistency checker, on both
// strands and on one, for several widths.
TEST(InitSmoke, RandomModelsAreConsistent) {
  for (int revFlag : {1, 0}) {
    for (int width : {4, 12}) {
      auto allCons = testsupport::defaultSettings();
      allCons.rev = revFlag;
      allCons.r = 3;
      allCons.m = 3;
      allCons.initw = width;
      allCons.minw = 4;
      std::mt19937 rng(width * 7 + revFlag);
      std::vector<std::string> seqs;
      for (int i = 0; i < 12; i++) seqs.push_back(testsupport::randomDNA(rng, 30 + i * 5, 0.05));
      FASTA X = testsupport::storeFromSequences(seqs, allCons);
      for (unsigned int seed = 1; seed < 20; seed++) {
        seedWord seeds = seed;
        modelStruct model = initializeRandomModel(X, allCons, seeds);
        ASSERT_EQ(checkConsistency(X, model, allCons), 1) << "seed " << seed;
      }
    }
  }
}
