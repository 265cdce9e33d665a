// The motif table's reading of pssm.txt and its printing of tiny figures.
#include <gtest/gtest.h>

#include "report/motif_table.h"

namespace {

TEST(ReadReportedMotifs, NumbersCountsAndConsensusOfAStoredRun) {
  // Motifs numbered 1 and 3, as a run whose motif 2 emptied leaves them.
  std::vector<ReportedMotif> motifs =
      readReportedMotifs(std::string(CISPROG_FIXTURES) + "/run_small/out/run2/pssm.txt");
  ASSERT_EQ(motifs.size(), 2u);
  EXPECT_EQ(motifs[0].number, 1);
  EXPECT_EQ(motifs[0].sites, 7);
  EXPECT_EQ(motifs[0].consensus, "TGACTCAT");
  ASSERT_EQ(motifs[0].counts.size(), 8u);
  EXPECT_EQ(motifs[0].counts[0], (std::array<double, 4>{1, 0, 0, 6}));
  EXPECT_EQ(motifs[0].counts[3], (std::array<double, 4>{0, 6, 1, 0}));
  EXPECT_EQ(motifs[1].number, 3);
  EXPECT_EQ(motifs[1].consensus, "gATaAg");
  EXPECT_EQ(motifs[1].counts.size(), 6u);
  EXPECT_TRUE(readReportedMotifs("/nonexistent/pssm.txt").empty());
}

TEST(FormatExpected, OrdinaryAndBeyondDoubleRange) {
  struct Case {
    double log10p;
    int tested;
    const char *text;
  } cases[] = {
      {-2, 5, "0.05"}, {0, 3, "3"}, {-12.5, 1, "3.2e-13"},
      // Below what a double holds: mantissa and exponent apart.
      {-350, 1, "1.0e-350"}, {-400.5, 10, "3.2e-400"},
  };
  for (const Case &c : cases) EXPECT_EQ(formatExpected(c.log10p, c.tested), c.text) << c.log10p;
}

}  // namespace
