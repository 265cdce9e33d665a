// Once the run's scratch is sized, sweeps of the site and program moves
// make no heap allocation: every allocation of this program is counted.
#include <gtest/gtest.h>

#include <random>

#include "allocation_counter.h"
#include "model/init.h"
#include "sampler/program_moves.h"
#include "sampler/site_moves.h"
#include "test_store.h"

// Builds a random model on random sequences for a narrow and a wide starting width, sizes the
// run's scratch, then runs five sweeps of site and program moves and expects the global allocation
// counter not to move.
TEST(SiteMovesAllocation, SweepsAllocateNothing) {
  for (int width : {4, 40}) {
    auto allCons = testsupport::defaultSettings();
    allCons.m = 3;
    allCons.r = 3;
    allCons.minw = 4;
    allCons.initw = width;
    std::mt19937 rng(5);
    std::vector<std::string> seqs;
    // Lengths climb from 60 to 263, so scratch sized to an early sequence would have to grow
    // mid-sweep and be counted.
    for (int i = 0; i < 30; i++) seqs.push_back(testsupport::randomDNA(rng, 60 + 7 * i, 0.01));
    FASTA X = testsupport::storeFromSequences(seqs, allCons);
    runWorkspace run(3);
    modelStruct model = initializeRandomModel(X, allCons, run.seeds);
    run.reserve(X, model);
    // Read after reserve, so that building the store, model and scratch stays out of the
    // difference.
    const long before = testsupport::allocationCount.load();
    for (int sweep = 0; sweep < 5; sweep++)
      for (int i = 0; i < model.numOfSequences; i++) {
        for (int k = 0; k < model.numOfMotifs; k++) {
          samplezAO(X, model, k, i, 1.0, allCons, run);
          pickBestz(X, model, k, i, allCons, run);
        }
        sampleI(X, model, i, allCons, run);
        pickBestI(X, model, i, allCons);
      }
    EXPECT_EQ(testsupport::allocationCount.load() - before, 0) << "width " << width;
  }
}
