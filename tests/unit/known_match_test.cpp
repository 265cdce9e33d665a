// Known motif collections: JASPAR and MEME files, the best match of a core.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "search/known_match.h"
#include "test_store.h"

namespace {

using testsupport::writeTempFile;

TEST(ReadMotifCollection, JasparAndMemeForms) {
  struct Case {
    const char *what;
    std::string text;
    std::size_t motifs, width;
    const char *name;
    double a0;            // first column's A
    const char *problem;  // what the file is said to have
  } cases[] = {
      {"bracketed rows", ">MA1.1 one\nA  [3 1 5 ]\nC  [1 1 2 ]\nG  [4 1 1 ]\nT  [1 6 1 ]\n"
                         ">MA2.1 two\nA [ 1 2 ]\nC [ 1 2 ]\nG [ 1 2 ]\nT [ 1 2 ]\n",
       2, 3, "MA1.1 one", 3, ""},
      {"plain rows, CRLF", ">MA4.1\tArnt\r\n4\t19\r\n16\t0\r\n0\t1\r\n0\t0\r\n", 1, 2, "MA4.1 Arnt", 4,
       ""},
      {"MEME", "MEME version 4\n\nALPHABET= ACGT\n\nMOTIF m1 GATA\nletter-probability matrix: "
               "alength= 4 w= 2 nsites= 10 E= 0\n 0.7 0.1 0.1 0.1\n0.1 0.1 0.1 0.7\n\n"
               "MOTIF m2\nletter-probability matrix: alength= 4 w= 1\n0.25 0.25 0.25 0.25\n",
       2, 2, "m1 GATA", 0.7, ""},
      // A malformed matrix is left out and said; the sound ones are kept.
      {"rows of unequal length", ">bad\nA [1 2]\nC [1]\nG [1 2]\nT [1 2]\n>ok\n1\n1\n1\n1\n", 1, 1, "ok",
       1, "has a malformed matrix, 'bad' on line 1: its rows hold 2, 1, 2 and 2 numbers"},
      {"five rows", ">five\n1\n1\n1\n1\n1\n", 0, 0, "", 0,
       "has a malformed matrix, 'five' on line 1: 5 rows of numbers, not four"},
      {"counts that are no numbers", ">x\n1 nan\n1 1\n1 1\n1 -1\n", 0, 0, "", 0,
       "has a malformed matrix, 'x' on line 1: a count that is no number of at least 0"},
      {"an empty column", ">z\n1 0\n1 0\n1 0\n1 0\n", 0, 0, "", 0,
       "has a malformed matrix, 'z' on line 1: column 2 without any count"},
      {"MEME width not as said", "MOTIF m\nletter-probability matrix: alength= 4 w= 3\n"
                                 "0.7 0.1 0.1 0.1\n\n", 0, 0, "", 0,
       "has a malformed matrix, 'm' on line 2: 1 rows where its header says w= 3"},
      {"not a motif file", "hello\nworld\n", 0, 0, "", 0,
       "holds no matrix in JASPAR or MEME text form"},
      {"binary", std::string(">a\n1\0 2\n", 8), 0, 0, "", 0,
       "holds a NUL byte on line 2, so it is no collection in text form"},
      {"a line too long", ">a\n" + std::string(70000, '1'), 0, 0, "", 0,
       "has a line longer than 65536 characters (line 2)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = writeTempFile(c.text);
    MotifCollection db = readMotifCollection(path);
    std::remove(path.c_str());
    EXPECT_EQ(db.problem, c.problem);
    ASSERT_EQ(db.motifs.size(), c.motifs);
    if (c.motifs == 0) continue;
    EXPECT_EQ(db.motifs[0].name, c.name);
    EXPECT_EQ(db.motifs[0].counts.size(), c.width);
    EXPECT_DOUBLE_EQ(db.motifs[0].counts[0][0], c.a0);
  }
  EXPECT_EQ(readMotifCollection("/nonexistent/motifs.jaspar").problem,
            "is not readable: No such file or directory");
  // An endless file is refused at its first bytes, not read to the end.
  EXPECT_EQ(readMotifCollection("/dev/zero").problem,
            "holds a NUL byte on line 1, so it is no collection in text form");
}

// The collection CISPROG_MOTIF_DB names is checked at start-up: one with a
// problem stops with it.
TEST(ReadMotifCollection, UserCollectionCheckedAtStartUp) {
  setenv("CISPROG_MOTIF_DB", "/nonexistent/mine.jaspar", 1);
  EXPECT_EXIT(checkUserCollection(), testing::ExitedWithCode(1),
              "^CISPROG_MOTIF_DB: /nonexistent/mine\\.jaspar is not readable: No such file or "
              "directory\\.\n$");
  std::string path = writeTempFile(">K1\n1\n2\n3\n4\n");
  setenv("CISPROG_MOTIF_DB", path.c_str(), 1);
  checkUserCollection();  // a sound one passes
  unsetenv("CISPROG_MOTIF_DB");
  std::remove(path.c_str());
}

TEST(ReadMotifCollection, IdentifierAndNameOfAMatrix) {
  const struct {
    const char *line, *id, *name;
  } cases[] = {{"MA0004.1 Arnt", "MA0004.1", "Arnt"},
               {"MA0006.1 Arnt::Ahr", "MA0006.1", "Arnt::Ahr"},
               {"  MOTIF7   two words ", "MOTIF7", "two words "},
               {"alone", "alone", "alone"},
               {"", "", ""}};
  for (const auto &c : cases) {
    const MatrixLabel label = matrixLabel({c.line, {}});
    EXPECT_EQ(label.id, c.id) << c.line;
    EXPECT_EQ(label.name, c.name) << c.line;
  }
}

TEST(KnownMotifs, UserCollectionComesFirstAndMatchesOnEitherStrand) {
  // GATAAG, and a decoy.
  std::string path = writeTempFile(
      ">decoy\n5 5 5 5 5 5\n5 5 5 5 5 5\n5 5 5 5 5 5\n5 5 5 5 6 5\n"
      ">K1 gata\n0 9 0 9 9 0\n0 0 0 0 0 0\n9 0 0 0 0 9\n0 0 9 0 0 0\n");
  setenv("CISPROG_MOTIF_DB", path.c_str(), 1);
  std::vector<MotifCollection> dbs = installedCollections();
  unsetenv("CISPROG_MOTIF_DB");
  std::remove(path.c_str());
  ASSERT_FALSE(dbs.empty());
  EXPECT_EQ(dbs[0].path, path);

  // A core reading TCTTATCC: CTTATC is GATAAG's other strand, from column 1.
  ColumnMatrix core;
  for (char c : std::string("TCTTATCC")) {
    std::array<double, 4> col{0, 0, 0, 0};
    col[std::string("ACGT").find(c)] = 20;
    core.push_back(col);
  }
  const std::vector<MotifCollection> user{dbs[0]};
  seedWord seeds(1);
  KnownMatch match = bestKnownMatch(core, prepareKnown(user), kMatchShuffles, seeds);
  ASSERT_NE(match.motif, nullptr);
  EXPECT_EQ(match.motif->name, "K1 gata");
  EXPECT_NEAR(match.alignment.correlation, 1.0, 1e-9);
  EXPECT_TRUE(match.alignment.reverse);
  EXPECT_EQ(match.alignment.offset, 1);

  EXPECT_EQ(bestKnownMatch(core, {}, kMatchShuffles, seeds).motif, nullptr);
}

// A collection like the published ones: matrices of 6 to 16 columns, most
// columns with one or two preferred bases, some nearly flat; and among them
// an AT-rich homeodomain-like matrix.
MotifCollection fixtureCollection() {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> unit(0, 1);
  MotifCollection db;
  db.path = "fixture";
  for (int k = 0; k < 120; k++) {
    KnownMotif m{"K" + std::to_string(k), {}};
    const int w = 6 + static_cast<int>(unit(gen) * 11);
    for (int j = 0; j < w; j++) {
      std::array<double, 4> col{1, 1, 1, 1};
      const double kind = unit(gen);
      const int b = static_cast<int>(unit(gen) * 4), c = (b + 1 + static_cast<int>(unit(gen) * 3)) % 4;
      if (kind < 0.6) {
        col[b] += 10 + unit(gen) * 30;
      } else if (kind < 0.85) {
        col[b] += 5 + unit(gen) * 10;
        col[c] += 5 + unit(gen) * 10;
      } else {
        for (double &v : col) v += unit(gen) * 4;
      }
      m.counts.push_back(col);
    }
    db.motifs.push_back(m);
  }
  db.motifs.push_back({"homeo", {}});
  for (char c : std::string("ATAATTAA")) {
    std::array<double, 4> col{2, 2, 2, 2};
    col[std::string("ACGT").find(c)] = 30;
    db.motifs.back().counts.push_back(col);
  }
  return db;
}

TEST(KnownMotifs, MatchEvalueTellsAKnownCoreFromChance) {
  const std::vector<MotifCollection> dbs{fixtureCollection()};
  const std::vector<PreparedKnown> known = prepareKnown(dbs);
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> unit(0, 1);

  // A core equal to a known matrix of 14 columns, as counts of 25 sites.
  const KnownMotif *target = nullptr;
  for (const KnownMotif &m : dbs[0].motifs)
    if (target == nullptr && m.counts.size() == 14) target = &m;
  ASSERT_NE(target, nullptr);
  ColumnMatrix copy;
  for (const auto &col : target->counts) {
    const double n = col[0] + col[1] + col[2] + col[3];
    copy.push_back({25 * col[0] / n, 25 * col[1] / n, 25 * col[2] / n, 25 * col[3] / n});
  }
  // An AT-rich core holding the homeodomain-like matrix: a perfect
  // correlation over its eight columns, yet AT-rich cores in any order come
  // close to it.
  ColumnMatrix atRich;
  for (char c : std::string("TTATAATTAATA"))
    atRich.push_back(c == 'A' ? std::array<double, 4>{18, 1, 0, 1}
                              : std::array<double, 4>{1, 0, 1, 18});
  EXPECT_GT(alignMotifs(atRich, dbs[0].motifs.back().counts, kSimilarOverlap).correlation, 0.99);
  // A low-information core: 20 sites drawn from a uniform background.
  ColumnMatrix weak(12, {0, 0, 0, 0});
  for (auto &col : weak)
    for (int s = 0; s < 20; s++) col[static_cast<int>(unit(gen) * 4)] += 1;

  struct Case {
    const char *what;
    const ColumnMatrix &core;
    double minLog10, maxLog10;
  } cases[] = {
      {"a known matrix", copy, -1e9, -2},
      {"AT-rich", atRich, std::log10(0.05), 1e9},
      {"low information", weak, std::log10(0.05), 1e9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    seedWord seeds(7);
    KnownMatch match = bestKnownMatch(c.core, known, kMatchShuffles, seeds);
    ASSERT_NE(match.motif, nullptr);
    EXPECT_GT(match.log10Evalue, c.minLog10);
    EXPECT_LT(match.log10Evalue, c.maxLog10);
    if (&c.core == &copy) {
      EXPECT_EQ(match.motif, target);
      EXPECT_NEAR(match.alignment.correlation, 1.0, 1e-9);
    }
    // The draws alone decide the figure.
    seedWord again(7);
    EXPECT_EQ(bestKnownMatch(c.core, known, kMatchShuffles, again).log10Evalue, match.log10Evalue);
    // The best three: the best first, then ever less likely by chance, each
    // matrix once.
    seedWord three(7);
    const std::vector<KnownMatch> top =
        bestKnownMatches(c.core, known, kMatchShuffles, three, kKnownMatches);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].motif, match.motif);
    EXPECT_EQ(top[0].log10Evalue, match.log10Evalue);
    EXPECT_LE(top[0].log10Evalue, top[1].log10Evalue + 1e-12);
    EXPECT_LE(top[1].log10Evalue, top[2].log10Evalue + 1e-12);
    EXPECT_NE(top[0].motif, top[1].motif);
    EXPECT_NE(top[1].motif, top[2].motif);
    EXPECT_NE(top[0].motif, top[2].motif);
  }
}

}  // namespace
