// Site placement tests: usable windows, overlaps on either strand.
#include <gtest/gtest.h>

#include <vector>

#include "model/model.h"
#include "model/placement.h"
#include "models.h"
#include "references.h"
#include "test_store.h"

namespace {

structForAllConstants settings(int m, int rev) {
  return testsupport::smallSettings(1, m, rev, 1, 3, 30);
}

// Sets the sites directly: placement tests read only z and the widths.
void setSites(modelStruct &model, const std::vector<std::pair<int, int>> &startAndWidth) {
  for (size_t k = 0; k < startAndWidth.size(); k++) {
    model.z[0][k] = startAndWidth[k].first;
    model.motifs[k].w = startAndWidth[k].second;
  }
}

TEST(Placement, ContainsNorOverlapsOneStrand) {
  auto allCons = settings(2, 0);
  FASTA X = testsupport::storeFromSequences({"ACGTACNACGTA"}, allCons);  // N at 6
  modelStruct model = initializeNullModel(X, allCons);
  struct Case {
    int start0, w0, start1, w1, expected;
  } cases[] = {
      {-1, 3, -1, 3, 1},  // absent
      {9, 3, -1, 3, 0},   // ends on the last stored position
      {10, 3, -1, 3, 1},  // one further
      {4, 3, -1, 3, 1},   // covers the N
      {0, 3, 2, 3, 2},    // share position 2
      {0, 3, 3, 3, 0},    // touch only
      {1, 2, 0, 5, 2},    // lies inside the other
      {0, 3, -1, 3, 0},
  };
  for (const Case &c : cases) {
    setSites(model, {{c.start0, c.w0}, {c.start1, c.w1}});
    EXPECT_EQ(pieceContainsNorOverlaps(X, model, 0, 0), c.expected)
        << c.start0 << "+" << c.w0 << " vs " << c.start1 << "+" << c.w1;
  }
}

TEST(Placement, BothStrands) {
  auto allCons = settings(2, 1);
  FASTA X = testsupport::storeFromSequences({"ACGTACGTAC"}, allCons);
  ASSERT_EQ(X.length[0], 21);
  modelStruct model = initializeNullModel(X, allCons);
  int overlaps[2] = {-1, -1};

  // Motif 0 on 2..4, motif 1 on 15..17, whose mirror is 3..5.
  setSites(model, {{2, 3}, {15, 3}});
  EXPECT_EQ(pieceContainsNorOverlaps(X, model, 0, 0), 2);
  EXPECT_EQ(pieceContainsNorOverlaps(X, model, 0, 1), 2);
  EXPECT_EQ(testsupport::pieceOverlapsWith(X, model, 0, 0, overlaps), 1);
  EXPECT_EQ(overlaps[0], 1);

  // Motif 1 on 12..14 has its mirror on 6..8: free.
  setSites(model, {{2, 3}, {12, 3}});
  EXPECT_EQ(pieceContainsNorOverlaps(X, model, 0, 0), 0);
  EXPECT_EQ(testsupport::pieceOverlapsWith(X, model, 0, 0, overlaps), 0);
  EXPECT_EQ(overlaps[0], 0);
  EXPECT_EQ(overlaps[1], 0);

  // Across the separator at 10; the last window of each strand.
  setSites(model, {{8, 3}, {-1, 3}});
  EXPECT_EQ(pieceContainsNorOverlaps(X, model, 0, 0), 1);
  setSites(model, {{7, 3}, {18, 3}});
  EXPECT_EQ(pieceContainsNorOverlaps(X, model, 0, 0), 0);
  EXPECT_EQ(pieceContainsNorOverlaps(X, model, 0, 1), 0);
  setSites(model, {{7, 3}, {19, 3}});
  EXPECT_EQ(pieceContainsNorOverlaps(X, model, 0, 1), 1);

  // A lone site: never in conflict with itself or its own mirror.
  setSites(model, {{4, 3}, {-1, 3}});
  EXPECT_EQ(pieceContainsNorOverlaps(X, model, 0, 0), 0);
  EXPECT_EQ(reverseLocation(X, 0, 4), 17);
}

TEST(Placement, SameOffsetsOnOneStrandDoNotConflict) {
  auto allCons = settings(2, 0);
  FASTA X = testsupport::storeFromSequences({"ACGTACGTACGTACGTACGTA"}, allCons);
  ASSERT_EQ(X.length[0], 21);
  modelStruct model = initializeNullModel(X, allCons);
  setSites(model, {{2, 3}, {15, 3}});
  EXPECT_EQ(pieceContainsNorOverlaps(X, model, 0, 0), 0);
  int overlaps[2];
  EXPECT_EQ(testsupport::pieceOverlapsWith(X, model, 0, 0, overlaps), 0);
}

TEST(Placement, OverlapListOrderAndUniqueness) {
  auto allCons = settings(5, 1);
  FASTA X = testsupport::storeFromSequences({"ACGTACGTAC"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  // Motif 0 on 2..6. Motif 1 meets only through its mirror (15..17 -> 3..5),
  // motif 2 on the same strand, motif 3 both ways (it spans everything, which
  // this test does not reject), motif 4 nowhere.
  setSites(model, {{2, 5}, {15, 3}, {5, 3}, {0, 21}, {11, 2}});
  int overlaps[5] = {9, 9, 9, 9, 9};
  ASSERT_EQ(testsupport::pieceOverlapsWith(X, model, 0, 0, overlaps), 3);
  EXPECT_EQ(overlaps[0], 2);
  EXPECT_EQ(overlaps[1], 3);
  EXPECT_EQ(overlaps[2], 1);
  EXPECT_EQ(overlaps[3], 0);
  EXPECT_EQ(overlaps[4], 0);
}

}  // namespace
