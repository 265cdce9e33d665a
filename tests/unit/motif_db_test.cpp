// Known motif collections: JASPAR and MEME files, the best match of a core.
#include <gtest/gtest.h>

#include <cstdlib>

#include "report/motif_db.h"
#include "test_store.h"

namespace {

using testsupport::writeTempFile;

// JASPAR files give one row per base and MEME files one row per position, yet both must end up as
// counts[column][base]. In the first case the A row 3 1 5 therefore puts 3 in counts[0][0] and
// makes three columns. Width, name and a0 describe the first motif only.
TEST(ReadMotifCollection, JasparAndMemeForms) {
  struct Case {
    const char *what, *text;
    std::size_t motifs, width;
    const char *name;
    double a0;  // first column's A
  } cases[] = {
      {"bracketed rows", ">MA1.1 one\nA  [3 1 5 ]\nC  [1 1 2 ]\nG  [4 1 1 ]\nT  [1 6 1 ]\n"
                         ">MA2.1 two\nA [ 1 2 ]\nC [ 1 2 ]\nG [ 1 2 ]\nT [ 1 2 ]\n",
       2, 3, "MA1.1 one", 3},
      {"plain rows, CRLF", ">MA4.1\tArnt\r\n4\t19\r\n16\t0\r\n0\t1\r\n0\t0\r\n", 1, 2, "MA4.1 Arnt", 4},
      {"MEME", "MEME version 4\n\nALPHABET= ACGT\n\nMOTIF m1 GATA\nletter-probability matrix: "
               "alength= 4 w= 2 nsites= 10 E= 0\n 0.7 0.1 0.1 0.1\n0.1 0.1 0.1 0.7\n\n"
               "MOTIF m2\nletter-probability matrix: alength= 4 w= 1\n0.25 0.25 0.25 0.25\n",
       2, 2, "m1 GATA", 0.7},
      {"rows of unequal length dropped", ">bad\nA [1 2]\nC [1]\nG [1 2]\nT [1 2]\n", 0, 0, "", 0},
      {"not a motif file", "hello\nworld\n", 0, 0, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = writeTempFile(c.text);
    MotifCollection db = readMotifCollection(path);
    std::remove(path.c_str());
    ASSERT_EQ(db.motifs.size(), c.motifs);
    // With no motif expected there is no motifs[0] to look at.
    if (c.motifs == 0) continue;
    EXPECT_EQ(db.motifs[0].name, c.name);
    EXPECT_EQ(db.motifs[0].counts.size(), c.width);
    EXPECT_DOUBLE_EQ(db.motifs[0].counts[0][0], c.a0);
  }
  // A file that cannot be opened gives an empty collection, just like one without usable motifs.
  EXPECT_TRUE(readMotifCollection("/nonexistent/motifs.jaspar").motifs.empty());
}

TEST(KnownMotifs, UserCollectionComesFirstAndMatchesOnEitherStrand) {
  // GATAAG, and a decoy.
  std::string path = writeTempFile(
      ">decoy\n5 5 5 5 5 5\n5 5 5 5 5 5\n5 5 5 5 5 5\n5 5 5 5 6 5\n"
      ">K1 gata\n0 9 0 9 9 0\n0 0 0 0 0 0\n9 0 0 0 0 9\n0 0 9 0 0 0\n");
  // The variable is set only around the call, so that other tests in the process do not pick up
  // this file. The collections are held in memory, and the file can go before they are used.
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
  // Only the user's collection is searched, so motifs installed on the machine cannot change the
  // outcome.
  const std::vector<MotifCollection> user{dbs[0]};
  KnownMatch match = bestKnownMatch(core, user);
  ASSERT_NE(match.motif, nullptr);
  EXPECT_EQ(match.motif->name, "K1 gata");
  EXPECT_NEAR(match.alignment.correlation, 1.0, 1e-9);
  EXPECT_TRUE(match.alignment.reverse);
  // The offset counts columns of the core, the first argument: TCTTATCC has CTTATC at columns 1 to
  // 6.
  EXPECT_EQ(match.alignment.offset, 1);

  // Without collections there is no best match and the pointer is null, so a caller has to test it
  // before reading the name.
  EXPECT_EQ(bestKnownMatch(core, {}).motif, nullptr);
}

}  // namespace
