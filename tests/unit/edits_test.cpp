// The edits of the model record on random models: a placed site evicts
// exactly the sites its window meets, widening and narrowing at one end
// undo each other for the sites that grew, the two ways of emptying a motif
// agree, and every edit leaves the model consistent.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "model/consistency.h"
#include "model/edits.h"
#include "models.h"
#include "references.h"

namespace {

// Up to 300 edits run on one model per case, each starting from the state the last one left, so
// crowding and evictions build up as they would in a run. Both seeds are fixed, which makes a
// failing step repeatable.
TEST(Edits, APlacedSiteEvictsExactlyTheSitesItMeets) {
  int evictions = 0;
  for (const testsupport::RandomModelOptions &c : testsupport::propertyCases()) {
    SCOPED_TRACE(c.name);
    testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 21);
    modelStruct &m = s.model;
    std::mt19937 rng(21);
    for (int step = 0; step < 300; step++) {
      const int seq = static_cast<int>(rng() % m.numOfSequences);
      const int mot = static_cast<int>(rng() % m.numOfMotifs);
      const int pos = static_cast<int>(rng() % s.X.length[seq]);
      // The window is tried at the motif's current width. A refused position skips the step before
      // anything is copied or changed.
      if (placementAt(s.X, m, seq, mot, pos, m.motifs[mot].w) == 1) continue;  // unusable
      // What the window meets, by the reference listing, before the edit.
      modelStruct probe = makeACopyOfModel(m);
      // Only z is set in the probe, not its counts. It keeps the other motifs' positions from
      // before the edit, which the check for staying sites below compares against.
      probe.z[seq][mot] = pos;
      std::vector<int> listed(m.numOfMotifs);
      const int met = testsupport::pieceOverlapsWith(s.X, probe, seq, mot, listed.data());
      // Only the first met entries count. With 5 motifs and met = 2, the other three still hold
      // their initial 0 and would wrongly name motif 0.
      std::set<int> expected(listed.begin(), listed.begin() + met);
      moveSite(s.X, m, seq, mot, pos, s.allCons);
      ASSERT_EQ(m.z[seq][mot], pos);
      for (int k = 0; k < m.numOfMotifs; k++) {
        if (k == mot) continue;
        if (expected.count(k)) {
          ASSERT_EQ(m.z[seq][k], -1) << "motif " << k << " should be evicted";
          evictions++;
        } else {
          ASSERT_EQ(m.z[seq][k], probe.z[seq][k]) << "motif " << k << " should stay";
        }
      }
      // Checking after every step ties a failure to the edit that caused it, since the model
      // carries over.
      ASSERT_EQ(checkConsistency(s.X, m, s.allCons), 1) << "step " << step;
    }
  }
  // Without this floor the test could pass on windows that never met another site.
  EXPECT_GT(evictions, 20);
}

TEST(Edits, WideningAndNarrowingAtOneEndUndoEachOther) {
  int grown = 0, left = 0;
  for (const testsupport::RandomModelOptions &c : testsupport::propertyCases()) {
    SCOPED_TRACE(c.name);
    testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 5);
    modelStruct &m = s.model;
    for (int mot = 0; mot < m.numOfMotifs; mot++)
      for (motifEnd end : {motifEnd::left, motifEnd::right}) {
        if (m.motifs[mot].w >= m.maxW) continue;
        // Taken afresh for each end, because sites lost while widening at the left are still gone
        // when the right end is tried.
        const modelStruct before = makeACopyOfModel(m);
        extendMotif(s.X, m, mot, end, s.allCons);
        ASSERT_EQ(checkConsistency(s.X, m, s.allCons), 1);
        ASSERT_EQ(m.motifs[mot].w, before.motifs[mot].w + 1);
        shrinkMotif(s.X, m, mot, end, s.allCons);
        ASSERT_EQ(checkConsistency(s.X, m, s.allCons), 1);
        ASSERT_EQ(m.motifs[mot].w, before.motifs[mot].w);
        for (int i = 0; i < m.numOfSequences; i++) {
          if (before.z[i][mot] < 0) continue;
          // A site that could not grow left the motif; the others are back.
          if (m.z[i][mot] == -1) {
            left++;
          } else {
            // Comparing starts catches narrowing at the wrong end, which the width alone would
            // miss: start 10, width 6 widens at the left to start 9, width 7, and dropping the
            // right column gives width 6 but start 9.
            ASSERT_EQ(m.z[i][mot], before.z[i][mot]) << "sequence " << i;
            grown++;
          }
        }
      }
  }
  // Both outcomes must occur, or one branch above went untested.
  EXPECT_GT(grown, 0);
  EXPECT_GT(left, 0);
}

TEST(Edits, BothWaysOfEmptyingAMotifAgree) {
  for (const testsupport::RandomModelOptions &c : testsupport::propertyCases()) {
    SCOPED_TRACE(c.name);
    testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 8);
    modelStruct bySites = makeACopyOfModel(s.model), recounted = makeACopyOfModel(s.model);
    // This call is handed the width to reset to, the other is not, yet both must end at initw.
    emptyMotif(s.X, bySites, 0, s.allCons.initw, s.allCons);
    emptyMotifRecountingPresence(s.X, recounted, 0, s.allCons);
    for (const modelStruct *m : {&bySites, &recounted}) {
      ASSERT_EQ(checkConsistency(s.X, *m, s.allCons), 1);
      EXPECT_TRUE(isEmptyMotif(m->motifs[0], s.allCons));
      EXPECT_EQ(m->motifs[0].w, s.allCons.initw);
      EXPECT_EQ(m->partZ[0], 0);
    }
    // The two results are also compared with each other, program by program for motif 0, within a
    // tolerance because the counts are floating point.
    for (int p = 0; p < s.model.numOfRegProgs; p++) {
      EXPECT_NEAR(bySites.VAcounts[p][0], recounted.VAcounts[p][0], kTolerance);
      EXPECT_NEAR(bySites.VPcounts[p][0], recounted.VPcounts[p][0], kTolerance);
    }
  }
}

}  // namespace
