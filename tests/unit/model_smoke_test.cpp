// The null model's posterior against its value worked out by hand.
#include <gtest/gtest.h>

#include "model/model.h"
#include "sampler/posterior.h"
#include "test_store.h"

// Ten sequences in program 0 of two, no site, the default pseudocounts: the
// program term 10 ln 11 - 10 ln 10 (gammaCounts 11 against N ln N), and for
// the one motif 10 ln 10.1 - 10 ln 10.2 (VAcounts 10.1 of A + P 10.2); no
// background or motif term.
TEST(ModelSmoke, EmptyModelPosterior) {
  auto allCons = testsupport::defaultSettings();
  allCons.r = 2;
  allCons.m = 1;
  std::vector<std::string> seqs(10, "ACGTACGTACGTACGT");
  FASTA X = testsupport::storeFromSequences(seqs, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  double expected = 10 * std::log(1.1) + 10 * std::log(10.1 / 10.2);
  EXPECT_NEAR(fullPosterior(X, model, allCons), expected, 1e-9);
}
