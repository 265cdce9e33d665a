// Low-complexity motifs: planted repeats and runs are marked, whether their
// copies are exact or one base in five is changed; binding sites, among them
// the benchmark's planted yeast matrices, the bundled example's four and
// the CA-rich Rap1 site, are not.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "search/low_complexity.h"

namespace {

// The counts of `sites` copies of a word (IUPAC letters allowed: each
// copy draws one of the letter's bases), each base changed with the chance
// `noise`, with a flank of `flank` random bases on either side.
ColumnMatrix sitesOf(const std::string &word, double noise, int sites = 60, int flank = 2,
                     unsigned seed = 5) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  const std::string letters = "ACGT";
  const int w = static_cast<int>(word.size()) + 2 * flank;
  ColumnMatrix counts(w, {0, 0, 0, 0});
  for (int s = 0; s < sites; s++)
    for (int j = 0; j < w; j++) {
      const int k = j - flank;
      std::string bases = "ACGT";
      if (k >= 0 && k < static_cast<int>(word.size())) {
        const char c = word[k];
        bases = c == 'W' ? "AT" : c == 'S' ? "CG" : c == 'N' ? "ACGT" : std::string(1, c);
      }
      int b = static_cast<int>(letters.find(bases[rng() % bases.size()]));
      if (u(rng) < noise) b = static_cast<int>(rng() % 4);
      counts[j][b] += 1;
    }
  return counts;
}

TEST(LowComplexity, RepeatsAndRunsAreMarked) {
  const char *repeats[] = {"AAAAAAAAAAAAAA",  "TTTTTTTTTTTT",  "CACACACACACACACA",
                           "GTGTGTGTGTGTGT",  "CAGCAGCAGCAGCAG", "ATTATTATTATTATT",
                           "WWWWWWWWWWWWWWW", "GAGAGAGAGAGAGA"};
  for (const char *word : repeats)
    for (double noise : {0.0, 0.2}) {
      SCOPED_TRACE(testing::Message() << word << " noise " << noise);
      const ColumnMatrix counts = sitesOf(word, noise);
      EXPECT_GE(repeatScore(coreColumns(counts, informativeCore(counts))), kLowComplexityScore);
      EXPECT_TRUE(lowComplexityMotif(counts));
    }
}

TEST(LowComplexity, BindingSitesAreNot) {
  // The benchmark's yeast sites, the example's four, the spaced CRP and Gal4
  // sites and insect ones: short, palindromic, CA-rich, A/T-only.
  const char *sites[] = {"CACGTG",       "TTACCCGG",     "ATGACTCAT",        "ACACCCATACAT",
                         "TCACGAAAA",    "TGACGTCA",     "AGAGCTTCGTCA",     "AATTACTACTTA",
                         "TCACATACGGAC", "GTGCAAGCAACT", "TGTGANNNNNNTCACA", "CGGNNNNNNNNNNNCCG",
                         "TCAAGTG",      "TAATTA",       "TATAAA",           "ATGCAAAT"};
  for (const char *word : sites)
    for (double noise : {0.0, 0.2}) {
      SCOPED_TRACE(testing::Message() << word << " noise " << noise);
      EXPECT_FALSE(lowComplexityMotif(sitesOf(word, noise)));
    }
  // Nor is a matrix without information, such as a motif that never learned
  // (every column's bases tie, or nearly: the same first letter in each).
  EXPECT_FALSE(lowComplexityMotif(ColumnMatrix(12, {135, 135, 135, 135})));
  EXPECT_FALSE(lowComplexityMotif(sitesOf("NNNNNNNNNNNN", 0, 540)));
}

TEST(LowComplexity, ShareMeasures) {
  // A run of one base keeps all its information and letters at period 1;
  // (CA)n at period 2 but not 1; six pairs at least are judged.
  const ColumnMatrix run = sitesOf("AAAAAAAA", 0.1, 60, 0);
  EXPECT_NEAR(periodicShare(run, 1), 1.0, 0.05);
  EXPECT_DOUBLE_EQ(letterRepeatShare(run, 1), 1.0);
  const ColumnMatrix ca = sitesOf("CACACACACA", 0.1, 60, 0);
  EXPECT_DOUBLE_EQ(letterRepeatShare(ca, 1), 0.0);
  EXPECT_DOUBLE_EQ(letterRepeatShare(ca, 2), 1.0);
  EXPECT_GT(periodicShare(ca, 2), 0.95);
  EXPECT_EQ(periodicShare(sitesOf("AAAAAA", 0, 60, 0), 1), 0);  // five pairs only
  EXPECT_EQ(letterRepeatShare(sitesOf("CACACACA", 0, 60, 0), 3), 0);
}

TEST(LowComplexity, ARepeatsRunReachesAsFarAsItsPeriod) {
  // ..G CACACACA CAT: a window inside the run stretches to its ends.
  const std::string text = "GTCACACACACATG";
  std::vector<unsigned char> seq;
  for (char c : text) seq.push_back(static_cast<unsigned char>(std::string("ACGT").find(c)));
  EXPECT_EQ(repeatRun(seq, 4, 4, 2), std::make_pair(2, 12));
  EXPECT_EQ(repeatRun(seq, 4, 4, 1), std::make_pair(4, 8));
  seq[3] = 4;  // an unknown base ends it
  EXPECT_EQ(repeatRun(seq, 4, 4, 2), std::make_pair(4, 12));
  EXPECT_EQ(repeatPeriod(sitesOf("CAGCAGCAGCAG", 0.1, 60, 0)), 3);
}

TEST(LowComplexity, Words) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"AAAAAA", true},  {"AAAAAT", true},  {"CACACA", true}, {"CAGCAG", true},
      {"TATAAA", false}, {"CACGTG", false}, {"AATATT", false}, {"ACGTAC", false}};
  for (const auto &[text, low] : cases) {
    std::vector<unsigned char> word;
    for (char c : text) word.push_back(static_cast<unsigned char>(std::string("ACGT").find(c)));
    EXPECT_EQ(lowComplexityWord(word), low) << text;
  }
}

}  // namespace
