// The model record: the motif term, incremental bookkeeping against full
// recounts, the null model and copies.
#include <gtest/gtest.h>

#include <cmath>

#include "common/mathx.h"
#include "model/model.h"
#include "models.h"
#include "test_store.h"

namespace {

using testsupport::smallSettings;
using testsupport::placeSite;
using testsupport::removeSite;
using testsupport::expectSameModel;


// A site adds 1 to one base in each column on top of the pseudocount 0.1, so n sites give a total
// of n + 0.4. A column contributes (count - 0.1) ln(count) summed over the bases, less n
// ln(total). The test goes from one site to two equal ones, then to two that differ in the last
// column.
TEST(ModelRecord, MotifTermWorkedNumbers) {
  auto allCons = smallSettings(1, 1, 0);
  FASTA X = testsupport::storeFromSequences({"ACGTT", "ACGTT", "ACTTT"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);

  placeSite(X, model, 0, 0, 0, allCons);  // ACG
  const countStruct &motif = model.motifs[0];
  EXPECT_NEAR(motif.total, 1.4, 1e-12);
  EXPECT_NEAR(motif.counts[0][0], 1.1, 1e-12);
  EXPECT_NEAR(motif.counts[1][1], 1.1, 1e-12);
  EXPECT_NEAR(motif.counts[2][2], 1.1, 1e-12);
  EXPECT_NEAR(motif.counts[3][0], 0.1, 1e-12);
  // Each column gives 1 ln 1.1 - 1 ln 1.4 = -0.241, and the width is 3.
  EXPECT_NEAR(model.partZ[0], 3 * (std::log(1.1) - std::log(1.4)), 1e-12);
  EXPECT_NEAR(model.partZ[0], -0.72, 0.005);

  placeSite(X, model, 1, 0, 0, allCons);  // a second ACG
  // Both sites agree in all three columns: a count of 2.1 in a total of 2.4, weighted by two
  // sites, or -0.267 a column.
  const double same = 2 * std::log(2.1) - 2 * std::log(2.4);
  EXPECT_NEAR(model.partZ[0], 3 * same, 1e-12);
  EXPECT_NEAR(model.partZ[0], -0.80, 0.005);

  // ACG and ACT: the last column splits between G and T.
  removeSite(X, model, 1, 0, allCons);
  placeSite(X, model, 2, 0, 0, allCons);
  // G and T hold one site each, so ln 1.1 is added twice with weight 1 while the total stays 2.4.
  // The first two columns still agree and keep the value of `same`.
  const double split = 2 * std::log(1.1) - 2 * std::log(2.4);
  EXPECT_NEAR(split, -1.56, 0.005);
  EXPECT_NEAR(model.partZ[0], 2 * same + split, 1e-12);

  // The incremental term equals both recounts from scratch.
  double incremental = model.partZ[0];
  // The recounts overwrite partZ, hence the saved value. computePartZ works from the stored counts
  // alone, while computeCounts also goes back to the sequences and so checks the counts
  // themselves.
  computePartZ(model, 0, allCons);
  EXPECT_NEAR(model.partZ[0], incremental, 1e-12);
  computeCounts(X, model, allCons);
  EXPECT_NEAR(model.partZ[0], incremental, 1e-12);
}

TEST(ModelRecord, AddThenRemoveRestoresEmptyMotif) {
  auto allCons = smallSettings(1, 2, 0);
  FASTA X = testsupport::storeFromSequences({"ACGTACGTAC"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  const modelStruct before = makeACopyOfModel(model);

  // An absent site: nothing changes.
  removeMotifCounts(X, model, 0, 0, allCons);
  // z is still -1 here, so a removal without a site must not take counts below the pseudocount.
  expectSameModel(model, before);

  // z is indexed by sequence, then motif, but addMotifCounts and removeMotifCounts take the motif
  // first. The start has to be in z before the add, which gets no position as an argument; the
  // window at 4 reads ACG.
  model.z[0][1] = 4;
  addMotifCounts(X, model, 1, 0, allCons);
  EXPECT_NE(model.partZ[1], 0);
  removeMotifCounts(X, model, 1, 0, allCons);
  EXPECT_EQ(model.partZ[1], 0.0);  // exactly 0, not a rounding residue
  // Counts and total are compared with a tolerance because adding 1 to 0.1 and subtracting it
  // again can leave a rounding error.
  EXPECT_NEAR(model.motifs[1].total, 4 * allCons.pseudo, 1e-12);
  for (int b = 0; b < 4; b++)
    for (int j = 0; j < 3; j++) EXPECT_NEAR(model.motifs[1].counts[b][j], allCons.pseudo, 1e-12);
  EXPECT_EQ(model.z[0][1], 4) << "the caller clears z, not removeMotifCounts";
}

TEST(ModelRecord, ReverseStrandSiteCountsStoredCodes) {
  auto allCons = smallSettings(1, 1, 1);
  // AACGT is stored as AACGT, separator, ACGTT.
  FASTA X = testsupport::storeFromSequences({"AACGT"}, allCons);
  ASSERT_EQ(X.length[0], 11);
  modelStruct model = initializeNullModel(X, allCons);
  // Stored positions 0 to 4 are the forward strand, 5 is the separator and 6 to 10 the reverse
  // complement, so 7 to 9 read C, G, T. They are counted as they stand, without complementing them
  // again.
  placeSite(X, model, 0, 0, 7, allCons);  // CGT on the reverse strand
  const countStruct &motif = model.motifs[0];
  EXPECT_NEAR(motif.counts[1][0], 1.1, 1e-12);
  EXPECT_NEAR(motif.counts[2][1], 1.1, 1e-12);
  EXPECT_NEAR(motif.counts[3][2], 1.1, 1e-12);
  EXPECT_NEAR(motif.counts[0][0], 0.1, 1e-12);
}

TEST(ModelRecord, NullModel) {
  auto allCons = smallSettings(3, 2, 0);
  allCons.initw = 4;
  FASTA X = testsupport::storeFromSequences({"ACGTACGT", "TTTTGGGG", "ACGTNNNNACGT"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  EXPECT_EQ(model.numOfSequences, 3);
  // All three sequences start in program 0, giving 3 + 1; the other programs hold only their
  // pseudocount of 1.
  EXPECT_EQ(model.gammaCounts, (std::vector<double>{4.0, 1.0, 1.0}));
  EXPECT_EQ(model.totMotifs, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(model.totDenom, 0);
  for (int k = 0; k < 2; k++) {
    EXPECT_EQ(model.motifs[k].w, 4);
    EXPECT_NEAR(model.motifs[k].total, 0.4, 1e-12);
    for (int j = 0; j < 4; j++) EXPECT_EQ(model.motifs[k].counts[2][j], 0.1);
    EXPECT_EQ(model.partZ[k], 0.0);
    // Every sequence lacks both motifs, so program 0 has 3 absences plus 0.1. The programs without
    // sequences hold 0.1, as do all the presence counts.
    EXPECT_NEAR(model.VAcounts[0][k], 3.1, 1e-12);
    EXPECT_NEAR(model.VAcounts[2][k], 0.1, 1e-12);
    for (int p = 0; p < 3; p++) EXPECT_NEAR(model.VPcounts[p][k], 0.1, 1e-12);
    // -1 means no site; 0 could not serve, being a valid start.
    for (int i = 0; i < 3; i++) EXPECT_EQ(model.z[i][k], -1);
  }
}

TEST(ModelRecord, ProgramSlotLimit) {
  auto allCons = smallSettings(4, 2, 0);  // r = 2^m is accepted
  FASTA X = testsupport::storeFromSequences({"ACGTACGT"}, allCons);
  EXPECT_EQ(initializeNullModel(X, allCons).numOfRegProgs, 4);
  allCons.r = 5;
  // The call runs in a child process, so its exit does not end the test program. Five programs
  // exceed 2^2 = 4.
  EXPECT_EXIT(initializeNullModel(X, allCons), ::testing::ExitedWithCode(1),
              "^Number of regulatory programs has to be less than 2\\^numberOfMotifs\n  \n"
              "Exiting\\.\\.\\.  \n$");
}

TEST(ModelRecord, PresenceRecountMatchesIncrementalCounts) {
  auto allCons = smallSettings(3, 2, 0);
  FASTA X = testsupport::storeFromSequences(
      {"ACGTACGTAC", "TTGACCATGA", "GGGCCCAAAT", "CATCATCATC"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  placeSite(X, model, 0, 0, 1, allCons);
  placeSite(X, model, 2, 0, 5, allCons);
  placeSite(X, model, 2, 1, 0, allCons);
  // The program changes after the sites are placed, so sequence 2 has to take its two presences
  // along from program 0 to program 2. Sequence 3 has no site and takes two absences to program 1.
  testsupport::setProgram(model, 2, 2);
  testsupport::setProgram(model, 3, 1);
  // The copy has to come before computeVAVP, which overwrites the incrementally kept counts in the
  // model.
  const modelStruct incremental = makeACopyOfModel(model);
  computeVAVP(model, allCons);
  for (int p = 0; p < 3; p++)
    for (int k = 0; k < 2; k++) {
      EXPECT_NEAR(model.VAcounts[p][k], incremental.VAcounts[p][k], 1e-12);
      EXPECT_NEAR(model.VPcounts[p][k], incremental.VPcounts[p][k], 1e-12);
    }
  // Sequence 2 is the only one in program 2 and has motif 1; sequence 3 is the only one in program
  // 1 and lacks motif 0. Each gives 1 + 0.1.
  EXPECT_NEAR(model.VPcounts[2][1], 1.1, 1e-12);
  EXPECT_NEAR(model.VAcounts[1][0], 1.1, 1e-12);
}

// A width change followed by computeCountsMotif makes the new columns count.
TEST(ModelRecord, RecountAfterWidening) {
  auto allCons = smallSettings(1, 1, 0);
  FASTA X = testsupport::storeFromSequences({"ACGTACGTAC", "ACGTTTTTTT"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  placeSite(X, model, 0, 0, 0, allCons);
  placeSite(X, model, 1, 0, 0, allCons);
  // Setting w alone leaves the counts of columns 3 and 4 without the sites, so a recount has to
  // follow. The windows grow from ACG to ACGTA and ACGTT.
  model.motifs[0].w = 5;
  computeCountsMotif(X, model, 0, allCons);
  EXPECT_NEAR(model.motifs[0].counts[3][3], 2.1, 1e-12);  // T T
  EXPECT_NEAR(model.motifs[0].counts[0][4], 1.1, 1e-12);  // A T
  EXPECT_NEAR(model.motifs[0].counts[3][4], 1.1, 1e-12);
  const double col = 2 * std::log(2.1) - 2 * std::log(2.4);
  const double split = 2 * std::log(1.1) - 2 * std::log(2.4);
  // Columns 0 to 3 agree in both sites; column 4 holds one A and one T.
  EXPECT_NEAR(model.partZ[0], 4 * col + split, 1e-12);
}

TEST(ModelRecord, CopiesAreIndependent) {
  auto allCons = smallSettings(2, 2, 0);
  FASTA X = testsupport::storeFromSequences({"ACGTACGTAC", "TTGACCATGA", "GGGCCCAAAT"}, allCons);
  modelStruct from = initializeNullModel(X, allCons);
  placeSite(X, from, 0, 0, 2, allCons);
  placeSite(X, from, 1, 1, 4, allCons);
  testsupport::setProgram(from, 2, 1);
  from.motifs[1].w = 5;
  computeCountsMotif(X, from, 1, allCons);

  // The target starts without sites and with motif 1 at width 3, so the copy must carry over the
  // width of 5 along with the sites, programs and counts.
  modelStruct to = initializeNullModel(X, allCons);
  justCopyModel(from, to);
  expectSameModel(from, to);
  // The snapshot is a third, separate record: comparing only `from` with `to` could not show which
  // of them a later edit had changed.
  const modelStruct snapshot = makeACopyOfModel(from);
  expectSameModel(snapshot, from);

  // Changing the copy leaves the source alone, and the other way round.
  placeSite(X, to, 2, 0, 6, allCons);
  testsupport::setProgram(to, 0, 1);
  expectSameModel(from, snapshot);
  // A fresh snapshot is needed because `to` has itself been edited since the copy.
  const modelStruct toBefore = makeACopyOfModel(to);
  removeSite(X, from, 0, 0, allCons);
  testsupport::setProgram(from, 2, 0);
  expectSameModel(to, toBefore);
}

// computePartZ reads only the stored counts: a negative count counts as 0 and
// the column sum replaces the total.
TEST(ModelRecord, PartZFromStoredCountsClampsNegatives) {
  // With a width of 1, the single column is the whole motif term.
  auto allCons = testsupport::smallSettings(1, 1, 0, 1, 1, 4);
  FASTA X = testsupport::storeFromSequences({"ACGT"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  countStruct &motif = model.motifs[0];
  motif.counts[0][0] = 1.1;
  motif.counts[3][0] = -0.5;
  motif.total = 1.4;
  computePartZ(model, 0, allCons);
  // The counts read 1.1, 0.1, 0.1 and 0 after clamping, so the total becomes 1.3 and the weight of
  // its logarithm 1.3 - 0.4 = 0.9. The bases at 0.1 have weight 0, and the clamped one adds
  // nothing.
  EXPECT_NEAR(model.partZ[0], std::log(1.1) - 0.9 * std::log(1.3), 1e-12);

  // Emptiness is judged by the stored total, 4 * 0.1, although the column still holds 1.1 and
  // -0.5.
  motif.total = 0.4;  // empty: exactly 0 whatever the counts say
  computePartZ(model, 0, allCons);
  EXPECT_EQ(model.partZ[0], 0.0);
}

}  // namespace
