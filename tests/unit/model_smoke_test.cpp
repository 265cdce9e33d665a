#include <gtest/gtest.h>

#include "model/model.h"
#include "sampler/posterior.h"
#include "test_store.h"

TEST(ModelSmoke, EmptyModelPosterior) {
  auto allCons = testsupport::defaultSettings();
  allCons.r = 2;
  allCons.m = 1;
  std::vector<std::string> seqs(10, "ACGTACGTACGTACGT");
  FASTA X = testsupport::storeFromSequences(seqs, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  double expected = 10 * std::log(1.1) + 10 * std::log(10.1 / 10.2);
  EXPECT_NEAR(fullPosterior(X, model, allCons), expected, 1e-9);
  EXPECT_NEAR(expected, 0.85, 0.01);
}
