// The window cache: whatever order of sequences and widths the moves ask
// for, every answer holds the products that one width's own pass gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "sampler/window_cache.h"
#include "sampler/window_weights.h"
#include "sampler/workspace.h"
#include "sequence/fasta.h"

namespace {

// Sequences of random bases and backgrounds, one of them long enough that
// the cache keeps fewer slots for it than for the others.
FASTA randomInput(const std::vector<int> &lengths, std::mt19937 &rng) {
  FASTA X;
  X.num = static_cast<int>(lengths.size());
  X.length = lengths;
  X.nonRepLength = lengths;
  X.seq.resize(X.num);
  X.back.resize(X.num);
  X.noN.resize(X.num);
  for (int i = 0; i < X.num; i++) {
    X.seq[i].resize(lengths[i]);
    X.back[i].resize(lengths[i]);
    for (int j = 0; j < lengths[i]; j++) {
      X.seq[i][j] = static_cast<unsigned char>(rng() % 4);
      X.back[i][j] = (1 + rng() % 1000) / 4000.0;
    }
    X.noN[i].assign(lengths[i], 0);
    setMaxSequenceWithoutN(X, i);
  }
  return X;
}

std::vector<double> ownPass(const FASTA &X, int seq, int w) {
  const int n = X.length[seq], windows = std::max(n - w + 1, 0);
  std::vector<double> products(n);
  windowBackgroundProducts(X.back[seq].data(), w, windows, products.data());
  clearUnusableWindows(X.noN[seq].data(), w, windows, products.data());
  products.resize(windows);
  return products;
}

TEST(WindowCache, EveryAnswerHoldsItsWidthsOwnProducts) {
  std::mt19937 rng(3);
  // Sequence 1 is long: (1 << 18) / 40000 leaves it 6 slots of 16.
  const FASTA X = randomInput({300, 40000, 250, 320, 280}, rng);
  runWorkspace run;
  const int widths[] = {6, 8, 9, 11, 12, 14, 20};
  for (int visit = 0; visit < 60; visit++) {
    const int seq = visit % X.num;
    for (int ask = 0; ask < 12; ask++) {
      const int w = widths[rng() % std::size(widths)];
      const std::vector<double> expected = ownPass(X, seq, w);
      const double *got = windowBackgrounds(X, seq, w, run);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), got))
          << "visit " << visit << ", sequence " << seq << ", width " << w;
    }
  }
}

}  // namespace
