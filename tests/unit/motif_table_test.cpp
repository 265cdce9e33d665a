// The motif table: its motifs taken from the model as pssm.txt prints them
// (and as the best run's table reads them back), its writer, with and
// without the significance, and its printing of tiny figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "model/cleanup.h"
#include "models.h"
#include "driver/best_table.h"
#include "report/motif_table.h"
#include "report/report.h"
#include "test_store.h"

namespace {

using testsupport::readFile;

// The motifs of random models, some slots emptied and the counts drifted by
// sites moved in and out under a fractional pseudocount, against what the
// pssm.txt printers write for the same model.
TEST(ReportedMotifs, AreThoseThePssmFileShows) {
  for (unsigned int seed = 1; seed <= 6; seed++) {
    SCOPED_TRACE(seed);
    testsupport::RandomModelOptions options = testsupport::movesOptions();
    options.m = 4;
    options.numOfSequences = 20;
    testsupport::RandomModelCase c = testsupport::buildRandomModel(options, seed);
    c.allCons.pseudo = 0.3;
    computeCounts(c.X, c.model, c.allCons);
    for (int i = 0; i < c.model.numOfSequences; i += 3) {
      const int z = c.model.z[i][1];
      if (z < 0) continue;
      testsupport::removeSite(c.X, c.model, i, 1, c.allCons);
      testsupport::placeSite(c.X, c.model, i, 1, z, c.allCons);
    }
    if (seed % 2 == 0) emptyMotif(c.X, c.model, 2, c.allCons.initw, c.allCons);

    const std::string path = testsupport::writeTempFile("");
    std::FILE *fp = std::fopen(path.c_str(), "w");
    printAllMotifs(c.model, fp, c.allCons);
    printAllConsensus(c.model, fp, c.allCons);
    std::fclose(fp);
    const std::vector<ReportedMotif> printed = readReportedMotifs(path);
    std::remove(path.c_str());

    const std::vector<ReportedMotif> motifs = reportedMotifs(c.model, c.allCons);
    ASSERT_EQ(motifs.size(), printed.size());
    for (std::size_t k = 0; k < motifs.size(); k++) {
      EXPECT_EQ(motifs[k].number, printed[k].number);
      EXPECT_EQ(motifs[k].sites, printed[k].sites);
      EXPECT_EQ(motifs[k].consensus, printed[k].consensus);
      EXPECT_EQ(motifs[k].counts, printed[k].counts) << "motif " << motifs[k].number;
    }
  }
}

// The findings on a random model's motifs: the same on one thread or three,
// and the figure of the motif the seeded search found as well is the larger
// (the less surprising) of its own and the search's, whichever that is.
TEST(AssessMotifs, SameOnAnyThreadsAndTheSearchedFigureIsTheLarger) {
  testsupport::RandomModelOptions options = testsupport::movesOptions();
  options.numOfSequences = 16;
  options.m = 3;
  testsupport::RandomModelCase c = testsupport::buildRandomModel(options, 3);
  NullSearch search;
  search.shuffles = 3;
  search.starts = 1;
  search.iterations = 3;
  const MotifTable one = assessMotifs(c.X, c.model, c.allCons, search, {}, 1);
  const MotifTable three = assessMotifs(c.X, c.model, c.allCons, search, {}, 3);
  ASSERT_GE(one.motifs.size(), 2u);
  ASSERT_EQ(three.rows.size(), one.rows.size());
  for (std::size_t k = 0; k < one.rows.size(); k++)
    EXPECT_EQ(three.rows[k].significance.log10p, one.rows[k].significance.log10p);

  const int number = one.motifs[1].number;
  const double own = one.rows[1].significance.log10p;
  for (double searched : {own - 3, own + 3}) {
    const MotifTable table =
        assessMotifs(c.X, c.model, c.allCons, search, {}, 1, std::vector<SearchedMotif>{{number, searched}});
    EXPECT_EQ(table.rows[1].significance.log10p, std::max(own, searched)) << searched;
    EXPECT_EQ(table.rows[0].significance.log10p, one.rows[0].significance.log10p);
  }
}

// Motifs with every column the writer fills: a significant one with a known
// match and a similar motif, one with neither, and one of low complexity,
// whose figure is significant but which is called so only when the table
// keeps low-complexity motifs.
TEST(WriteMotifTable, WritesTheRowsItIsGiven) {
  MotifTable table;
  table.collections.push_back(
      {"/db/known.jaspar", {{"MA0001.1 ONE", ColumnMatrix{{7, 1, 1, 1}, {0, 0, 0, 0}}}}, ""});
  ReportedMotif first{1, 12, ColumnMatrix(6), "aCGTNN"};
  ReportedMotif third{3, 5, ColumnMatrix(3), "TTA"};
  ReportedMotif fourth{4, 30, ColumnMatrix(8), "CACACACA"};
  table.motifs = {first, third, fourth};
  MotifStatistics a, b, c;
  a.core = {1, 3, 5.5};
  a.significance.log10p = -4;  // three motifs tested: 3e-04
  a.similar = {3};
  a.matches = {{&table.collections[0].motifs[0], {0.91234, -2, true, 4}, -2.5}};
  b.core = {0, 2, 1.004};
  b.significance.log10p = -1;  // 0.3: not significant
  c.core = {0, 7, 9};
  c.significance.log10p = -6;
  c.lowComplexity = true;
  table.rows = {a, b, c};
  table.significance = true;

  char made[] = "/tmp/cisprog_table_XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string dir = made;
  writeMotifTable(dir, table);
  const std::string header =
      "motif\tsites\twidth\tconsensus\tcore_start\tcore_end\tcore_consensus\tinformation_bits\t"
      "significance\tsignificant\tsimilar_to\tbest_match\tmatch_score\tmatch_offset\t"
      "match_strand\tmatch_evalue\tlow_complexity\n";
  const std::string rows =
      "1\t12\t6\taCGTNN\t2\t4\tCGT\t5.50\t0.0003\tyes\t3\tMA0001.1 ONE\t0.912\t-2\t-\t"
      "0.0032\tno\n"
      "3\t5\t3\tTTA\t1\t3\tTTA\t1.00\t0.3\tno\t\t\t\t\t\t\tno\n";
  EXPECT_EQ(readFile(dir + "/motifs.tsv"),
            header + rows + "4\t30\t8\tCACACACA\t1\t8\tCACACACA\t9.00\t3e-06\tno\t\t\t\t\t\t\tyes\n");
  table.keepLowComplexity = true;
  writeMotifTable(dir, table);
  EXPECT_EQ(readFile(dir + "/motifs.tsv"),
            header + rows + "4\t30\t8\tCACACACA\t1\t8\tCACACACA\t9.00\t3e-06\tyes\t\t\t\t\t\t\tyes\n");
  // A table without its significance leaves those two columns empty.
  table.significance = false;
  writeMotifTable(dir, table);
  EXPECT_EQ(readFile(dir + "/motifs.tsv"),
            header +
                "1\t12\t6\taCGTNN\t2\t4\tCGT\t5.50\t\t\t3\tMA0001.1 ONE\t0.912\t-2\t-\t"
                "0.0032\tno\n"
                "3\t5\t3\tTTA\t1\t3\tTTA\t1.00\t\t\t\t\t\t\t\t\tno\n"
                "4\t30\t8\tCACACACA\t1\t8\tCACACACA\t9.00\t\t\t\t\t\t\t\t\tyes\n");
  EXPECT_EQ(readFile(dir + "/known_motifs.txt"), "/db/known.jaspar\t1\n");
  // The known matrix's columns as frequencies (an empty column as equal ones).
  EXPECT_EQ(readFile(dir + "/known_matches.tsv"),
            "motif\trank\tid\tname\tcollection\tevalue\tscore\toffset\tstrand\tfrequencies\n"
            "1\t1\tMA0001.1\tONE\t/db/known.jaspar\t0.0032\t0.912\t-2\t-\t"
            "0.700,0.100,0.100,0.100 0.250,0.250,0.250,0.250\n");
  std::remove((dir + "/known_matches.tsv").c_str());
  std::remove((dir + "/motifs.tsv").c_str());
  std::remove((dir + "/known_motifs.txt").c_str());
  rmdir(dir.c_str());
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
