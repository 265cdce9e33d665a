// The run report printers, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "model/consensus.h"
#include "model/model.h"
#include "models.h"
#include "report/report.h"
#include "test_store.h"

namespace {

using testsupport::smallSettings;
using testsupport::captureStream;
using testsupport::placeSite;


// The counts go in rows A, C, G, T. The total is their sum, so a count over the total is that
// base's share of the column.
countStruct oneColumn(double a, double c, double g, double t) {
  countStruct motif;
  motif.w = 1;
  motif.counts = Matrix<double>(4, 1);
  motif.counts[0][0] = a;
  motif.counts[1][0] = c;
  motif.counts[2][0] = g;
  motif.counts[3][0] = t;
  motif.total = a + c + g + t;
  return motif;
}

// The letters follow from shares of the total. A base above 0.8 gives its capital (9.1 / 10.4 =
// 0.875), one above 0.5 its small letter (6.1 / 10.4 = 0.587), even where a pair would cover the
// column. Failing that, a pair holding nearly everything gives a two-base letter: 8.2 / 8.4 =
// 0.976 does, 9.2 / 10.4 = 0.885 does not. The cases at exactly 0.8 and 0.5 pin both single-base
// limits as strict.
TEST(Consensus, ColumnRules) {
  struct Case {
    const char *what;
    double a, c, g, t;
    const char *forward, *reverse;
  } cases[] = {
      {"9A 1T", 9.1, 0.1, 0.1, 1.1, "A", "T"},
      {"4A 4G", 4.1, 0.1, 4.1, 0.1, "R", "Y"},
      {"5A 4G 1T", 5.1, 0.1, 4.1, 1.1, "N", "N"},
      {"10C", 0.1, 10.1, 0.1, 0.1, "C", "G"},
      {"6A 4C", 6.1, 4.1, 0.1, 0.1, "a", "t"},
      {"A at exactly 0.8", 8, 2, 0, 0, "a", "t"},
      {"A and C at exactly 0.5", 5, 5, 0, 0, "M", "K"},
      {"A+G", 5.1, 0.1, 5.1, 0.1, "R", "Y"},
      {"A+T", 5.1, 0.1, 0.1, 5.1, "W", "W"},
      {"C+G", 0.1, 5.1, 5.1, 0.1, "S", "S"},
      {"C+T", 0.1, 5.1, 0.1, 5.1, "Y", "R"},
      {"G+T", 0.1, 0.1, 5.1, 5.1, "K", "M"},
      {"even", 1, 1, 1, 1, "N", "N"},
  };
  for (const Case &c : cases) {
    countStruct motif = oneColumn(c.a, c.c, c.g, c.t);
    EXPECT_EQ(consensus(motif), c.forward) << c.what;
    // The reverse letter is the complement with its case kept: a becomes t, M (A or C) becomes K
    // (G or T), and W, S and N stay themselves.
    EXPECT_EQ(reverseConsensus(motif), c.reverse) << c.what;
  }
}

TEST(Consensus, ReverseReadsColumnsRightToLeft) {
  countStruct motif;
  motif.w = 4;
  // Six columns for a width of four: the strings must end at w, so the two spare columns may not
  // add letters.
  motif.counts = Matrix<double>(4, 6, 0.0);
  // A, C, G, then G or T.
  motif.counts[0][0] = motif.counts[1][1] = motif.counts[2][2] = 10;
  motif.counts[2][3] = motif.counts[3][3] = 5;
  motif.total = 10;
  EXPECT_EQ(consensus(motif), "ACGK");
  EXPECT_EQ(reverseConsensus(motif), "MCGT");
}

TEST(Report, DnaLetters) {
  EXPECT_EQ(DNA(0), 'A');
  EXPECT_EQ(DNA(1), 'C');
  EXPECT_EQ(DNA(2), 'G');
  EXPECT_EQ(DNA(3), 'T');
  EXPECT_EQ(DNA(4), 'N');
  EXPECT_EQ(DNA(-1), 'N');
}

// Programs in slots 0 and 2 and motifs in slots 0 and 2: the empty slots
// leave gaps in the numbering and nothing else.
class ReportWithGaps : public ::testing::Test {
 protected:
  // The null model starts every sequence in program slot 0, so the one setProgram call moves
  // sequence 2 to slot 2 and leaves slot 1 empty.
  void SetUp() override {
    X = testsupport::storeFromSequences(
        {"ACGTTTTTTTTT", "TTTTTTGGATTT", "TTTTACTTTTTT", "GGCTTTTTTTTT"}, allCons);
    model = initializeNullModel(X, allCons);
    placeSite(X, model, 0, 0, 0, allCons);  // ACG
    placeSite(X, model, 2, 0, 4, allCons);  // ACT
    placeSite(X, model, 1, 2, 6, allCons);  // GGA
    placeSite(X, model, 3, 2, 0, allCons);  // GGC
    testsupport::setProgram(model, 2, 2);
  }
  structForAllConstants allCons = smallSettings(3, 3, 0);
  FASTA X;
  modelStruct model;
};

// Each posterior is the count plus 0.1 over the total plus 0.2: 1.1 / 3.2 = 0.343750, 2.1 / 3.2 =
// 0.656250, 1.1 / 1.2 = 0.916667. Program 3 has no line for motif #3, which its one sequence
// lacks.
TEST_F(ReportWithGaps, Summary) {
  EXPECT_EQ(captureStream([&](FILE *fp) { printv(model, fp, allCons); }),
            "Number of sequences: 4\n"
            "Number of programs: 2\n"
            "Number of motifs: 2\n"
            "Motif widths: 3 3 \n"
            "Program 1: total 3\n"
            " motif #1: 1 of 3 (0.343750 posterior)\n"
            " motif #3: 2 of 3 (0.656250 posterior)\n"
            "\n"
            "Program 3: total 1\n"
            " motif #1: 1 of 1 (0.916667 posterior)\n"
            "\n");
}

TEST_F(ReportWithGaps, MatricesAndConsensus) {
  EXPECT_EQ(captureStream([&](FILE *fp) { printAllMotifs(model, fp, allCons); }),
            "Motif #1\n"
            "total sequences 2\n"
            "A\t[ 2.0\t0.0\t0.0\t]\n"
            "C\t[ 0.0\t2.0\t0.0\t]\n"
            "G\t[ 0.0\t0.0\t1.0\t]\n"
            "T\t[ 0.0\t0.0\t1.0\t]\n"
            "Motif #3\n"
            "total sequences 2\n"
            "A\t[ 0.0\t0.0\t1.0\t]\n"
            "C\t[ 0.0\t0.0\t1.0\t]\n"
            "G\t[ 2.0\t2.0\t0.0\t]\n"
            "T\t[ 0.0\t0.0\t0.0\t]\n");
  EXPECT_EQ(captureStream([&](FILE *fp) { printAllConsensus(model, fp, allCons); }),
            "Motif #1; total sequences 2; ACK / MGT\n"
            "Motif #3; total sequences 2; GGM / KCC\n");
}

TEST_F(ReportWithGaps, SiteTableOneStrand) {
  // Sequence and program numbers count from one, positions from zero. The empty motif slot gets no
  // column, whereas NA marks a motif in use that this sequence lacks.
  EXPECT_EQ(captureStream([&](FILE *fp) { printinfo(X, model, fp, allCons); }),
            "1\ts1\t1\t0\tNA\t\n"
            "2\ts2\t1\tNA\t6\t\n"
            "3\ts3\t3\t4\tNA\t\n"
            "4\ts4\t1\tNA\t0\t\n");
}

TEST(Report, SiteTableBothStrands) {
  auto allCons = smallSettings(1, 3, 1);
  // Stored as 21 positions: forward 0..9, separator 10, reverse 11..20.
  FASTA X = testsupport::storeFromSequences({"ACGTACGTAC", "ACGTACGTAC"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  // Reverse position p pairs with forward base 20 - p, so window 18..20 covers bases 2..0 and
  // prints as -0. The sign has to be written apart from the number, since a negated integer zero
  // would lose it.
  placeSite(X, model, 0, 0, 18, allCons);  // leftmost forward base 0
  placeSite(X, model, 0, 1, 11, allCons);  // forward 7..9
  placeSite(X, model, 0, 2, 3, allCons);
  placeSite(X, model, 1, 0, 7, allCons);   // last forward window
  EXPECT_EQ(captureStream([&](FILE *fp) { printinfo(X, model, fp, allCons); }),
            "1\ts1\t1\t-0\t-7\t3\t\n"
            "2\ts2\t1\t7\tNA\tNA\t\n");

  // One strand: no sign, whatever the position.
  allCons.rev = 0;
  // With 21 bases on one strand, positions 18 and 11 are valid here too, and now print unmapped.
  FASTA Y = testsupport::storeFromSequences({"ACGTACGTACGTACGTACGTA"}, allCons);
  modelStruct one = initializeNullModel(Y, allCons);
  placeSite(Y, one, 0, 0, 18, allCons);
  placeSite(Y, one, 0, 1, 11, allCons);
  EXPECT_EQ(captureStream([&](FILE *fp) { printinfo(Y, one, fp, allCons); }),
            "1\ts1\t1\t18\t11\t\n");
}

TEST(Report, EmptyModel) {
  auto allCons = smallSettings(2, 3, 1);
  FASTA X = testsupport::storeFromSequences({"ACGTACGTAC", "TTTTGGGGCC"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  EXPECT_EQ(captureStream([&](FILE *fp) { printv(model, fp, allCons); }),
            "Number of sequences: 2\n"
            "Number of programs: 1\n"
            "Number of motifs: 0\n"
            "Motif widths: \n"
            "Program 1: total 2\n"
            "\n");
  EXPECT_EQ(captureStream([&](FILE *fp) { printAllMotifs(model, fp, allCons); }), "");
  EXPECT_EQ(captureStream([&](FILE *fp) { printAllConsensus(model, fp, allCons); }), "");
  // With no motif in use a row ends at the tab after the program, without even an NA.
  EXPECT_EQ(captureStream([&](FILE *fp) { printinfo(X, model, fp, allCons); }),
            "1\ts1\t1\t\n"
            "2\ts2\t1\t\n");
}

TEST(Report, CountsNeverPrintNegativeZero) {
  auto allCons = smallSettings(1, 1, 1);
  // Counts are set relative to the pseudocount because printMotif subtracts it before rounding to
  // one decimal: -1e-9 would format as -0.0 and must show 0.0, while -0.06 rounds to -0.1.
  const double p = allCons.pseudo;
  // Drift just below zero loses its sign only; a value that rounds away
  // from zero prints as it is.
  countStruct motif = oneColumn(p - 1e-9, p - 0.06, p + 2, p);
  EXPECT_EQ(captureStream([&](FILE *fp) { printMotif(motif, fp, allCons); }),
            "A\t[ 0.0\t]\nC\t[ -0.1\t]\nG\t[ 2.0\t]\nT\t[ 0.0\t]\n");
}

// Tabs separate the table's columns, so one inside a header would shift the fields after it. Each
// becomes one blank, hence two for the doubled tab.
TEST(Report, TabsInHeadersBecomeBlanksInTheSiteTable) {
  auto allCons = smallSettings(1, 1, 1);
  FASTA X = testsupport::storeFromText(">PHO11\tYAR071W; acid\t\tphosphatase\nACGTACGTAC\n", allCons);
  modelStruct model = initializeNullModel(X, allCons);
  EXPECT_EQ(captureStream([&](FILE *fp) { printinfo(X, model, fp, allCons); }),
            "1\tPHO11 YAR071W; acid  phosphatase\t1\t\n");
  EXPECT_EQ(X.header[0], "PHO11\tYAR071W; acid\t\tphosphatase");  // the store keeps them
}

}  // namespace
