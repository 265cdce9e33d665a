// The background model and the window table, against hand-worked values and
// against a literal reference that normalises every context of every table.
#include <gtest/gtest.h>

#include <random>
#include <unistd.h>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/placement.h"
#include "sequence/background.h"
#include "test_store.h"

namespace {

using testsupport::defaultSettings;

FASTA readQuiet(const std::string &text, const structForAllConstants &allCons) {
  std::string path = testsupport::writeTempFile(text);
  testing::internal::CaptureStderr();
  FASTA X = readFASTA(path, allCons);
  testing::internal::GetCapturedStderr();
  std::remove(path.c_str());
  return X;
}

std::vector<std::vector<double>> backgroundOf(const std::string &text, int rev, int order) {
  auto allCons = defaultSettings();
  allCons.rev = rev;
  allCons.backorder = order;
  return getBackground(readQuiet(text, allCons), allCons);
}

// The model as first described: all tables cleared, every N-free word
// counted, every context normalised, then each position looked up.
std::vector<double> referenceBackground(const std::vector<unsigned char> &s, int n, int K) {
  std::vector<std::vector<double>> probs(K + 1);
  for (int k = 0; k <= K; k++) probs[k].assign(size_t{4} << (2 * k), 0.0);
  for (int i = 0; i < n; i++)
    for (int k = 0; k <= K && i + k < n; k++) {
      long index = 0;
      bool usable = true;
      for (int t = i; t <= i + k; t++) {
        usable = usable && s[t] < 4;
        index = index * 4 + (s[t] & 3);
      }
      if (usable) probs[k][index] += 1;
    }
  for (auto &table : probs)
    for (size_t c = 0; c < table.size(); c += 4) {
      double sum = table[c] + table[c + 1] + table[c + 2] + table[c + 3];
      if (sum == 0) sum = 1;
      for (int b = 0; b < 4; b++) table[c + b] /= sum;
    }
  std::vector<double> back(n);
  for (int i = 0; i < n; i++) {
    if (s[i] == 4) {
      back[i] = -1;
      continue;
    }
    int start = i;
    while (start > 0 && i - start < K && s[start - 1] != 4) start--;
    long index = 0;
    for (int t = start; t <= i; t++) index = index * 4 + s[t];
    back[i] = probs[i - start][index];
  }
  return back;
}

TEST(Background, OrderZeroIsBaseFrequencyOnBothStrands) {
  // AAAC with its reverse complement GTTT: A and T 3/8, C and G 1/8.
  auto back = backgroundOf(">s\nAAAC\n", 1, 0);
  EXPECT_EQ(back[0], (std::vector<double>{0.375, 0.375, 0.375, 0.125, -1, 0.125, 0.375, 0.375,
                                          0.375}));
  // One strand: A 3/4, C 1/4.
  back = backgroundOf(">s\nAAAC\n", 0, 0);
  EXPECT_EQ(back[0], (std::vector<double>{0.75, 0.75, 0.75, 0.25}));
}

TEST(Background, ContextsRestartAfterNAndSeparator) {
  // Order 1 on AACNAC: P(A) 3/5, P(C) 2/5, P(A|A) 1/3, P(C|A) 2/3. The A
  // after the N starts afresh with the order-0 value; C is never followed
  // by a base, so a context reaching across the N would find nothing.
  auto back = backgroundOf(">s\nAACNAC\n", 0, 1);
  ASSERT_EQ(back[0].size(), 6u);
  EXPECT_DOUBLE_EQ(back[0][0], 0.6);
  EXPECT_DOUBLE_EQ(back[0][1], 1.0 / 3);
  EXPECT_DOUBLE_EQ(back[0][2], 2.0 / 3);
  EXPECT_EQ(back[0][3], -1);
  EXPECT_DOUBLE_EQ(back[0][4], 0.6);
  EXPECT_DOUBLE_EQ(back[0][5], 2.0 / 3);
  // Both strands of AC: A C | G T. The reverse strand's first base uses
  // order 0 (1/4), the next one its own context (P(T|G) = 1).
  back = backgroundOf(">s\nAC\n", 1, 1);
  EXPECT_EQ(back[0], (std::vector<double>{0.25, 1, -1, 0.25, 1}));
}

TEST(Background, MatchesReferenceOnRandomStores) {
  std::mt19937 rng(7);
  for (int K : {0, 1, 2, 3, 5}) {
    for (int rev : {0, 1}) {
      SCOPED_TRACE("order " + std::to_string(K) + " rev " + std::to_string(rev));
      auto allCons = defaultSettings();
      allCons.rev = rev;
      allCons.backorder = K;
      // Several sequences in one store also show the tables start clean
      // for each of them.
      std::string text;
      for (int i = 0; i < 6; i++)
        text += ">s\n" + testsupport::randomDNA(rng, 1 + static_cast<int>(rng() % 120), 0.05) + "\n";
      text += ">n\nNNNN\n>empty\n";
      FASTA X = readQuiet(text, allCons);
      auto back = getBackground(X, allCons);
      for (int i = 0; i < X.num; i++)
        EXPECT_EQ(back[i], referenceBackground(X.seq[i], X.length[i], K)) << "sequence " << i;
    }
  }
}

TEST(WindowTable, EqualsLeftToRightProductOrZero) {
  std::mt19937 rng(11);
  auto allCons = defaultSettings();
  allCons.maxw = 9;
  std::string text;
  for (int i = 0; i < 5; i++) text += ">s\n" + testsupport::randomDNA(rng, 40, 0.08) + "\n";
  text += ">n\nNNN\n";
  FASTA X = readQuiet(text, allCons);
  auto back = getBackground(X, allCons);
  setBackTable(X, back, allCons.maxw);
  for (int i = 0; i < X.num; i++) {
    const int n = X.length[i];
    for (int j = 0; j < n; j++) {
      double product = 1;
      bool usable = true;
      for (int w = 1; w <= allCons.maxw + 1; w++) {
        usable = usable && j + w <= n && back[i][j + w - 1] > 0;
        if (usable) product *= back[i][j + w - 1];
        const double expected = usable && w <= allCons.maxw ? product : 0;
        ASSERT_EQ(tableOfBackground(X, i, j, w), expected)
            << "seq " << i << " pos " << j << " width " << w;
        // A window is usable exactly when noN says so.
        if (w <= allCons.maxw) {
          ASSERT_EQ(expected > 0, X.noN[i][j] >= w);
        }
      }
    }
  }
}

TEST(WindowTable, AllNSequenceHasNoUsableWindow) {
  auto allCons = defaultSettings();
  FASTA X = readQuiet(">n\nNNNN\n>b\nA\n", allCons);
  auto back = getBackground(X, allCons);
  EXPECT_EQ(back[0], std::vector<double>(9, -1));
  setBackTable(X, back, allCons.maxw);
  for (int j = 0; j < X.length[0]; j++)
    for (int w = 1; w <= 3; w++) EXPECT_EQ(tableOfBackground(X, 0, j, w), 0);
}

TEST(WindowTable, ScoreAcrossSeparatorStops) {
  auto allCons = defaultSettings();
  FASTA X = readQuiet(">s\nACGTAC\n", allCons);
  setBackTable(X, getBackground(X, allCons), allCons.maxw);
  modelStruct model;
  model.motifs.resize(1);
  model.motifs[0].w = 3;
  EXPECT_GT(scorePieceByTable(model, 0, 0, 3, X), 0);  // ends just before the separator
  EXPECT_EQ(tableOfBackground(X, 0, -1, 3), 0);         // starts before the sequence
  // The position line, without a line end of its own on the standard
  // output, ends in one on the error stream.
  EXPECT_EXIT(scorePieceByTable(model, 0, 0, 4, X), testing::ExitedWithCode(1),
              "^Something went wrong in computing the background score\n"
              "seq 0, pos 4,  back 0\\.000000\n$");
}

// Sequences of a chain of order `order` whose next base is fixed by the
// previous ones but for a random one in `noise`, so that every lower order
// looks random; a code 4 now and then cuts the contexts.
std::vector<std::vector<unsigned char>> chainOfOrder(int order, int sequences, int length,
                                                     std::mt19937 &rng) {
  std::uniform_int_distribution<int> base(0, 3), noise(0, 9), cut(0, 199);
  std::vector<std::vector<unsigned char>> seqs(sequences);
  for (auto &s : seqs) {
    for (int i = 0; i < length; i++) {
      int b = base(rng);
      // order k: the sum of the k bases before it, mod 4 (k = 0: random).
      if (order > 0 && i >= order && noise(rng) != 0) {
        b = 0;
        for (int k = 1; k <= order; k++) b += s[i - k] & 3;
        b %= 4;
      }
      s.push_back(static_cast<unsigned char>(cut(rng) == 0 ? 4 : b));
    }
  }
  return seqs;
}

TEST(Background, HeldOutOrderFindsTheChainsOrder) {
  std::mt19937 rng(11);
  for (int order : {0, 1, 2, 3}) {
    EXPECT_EQ(heldOutOrder(chainOfOrder(order, 60, 400, rng), 5), order) << "order " << order;
  }
  // A few random sequences: the higher orders' words, seen once or twice,
  // predict the other fold worse.
  EXPECT_EQ(heldOutOrder(chainOfOrder(0, 4, 60, rng), 5), 0);
  // Nothing scored (every run of known codes too short): order 0.
  EXPECT_EQ(heldOutOrder({{0, 1, 4, 2, 3, 4}, {1, 2, 3}}, 5), 0);
}

}  // namespace
