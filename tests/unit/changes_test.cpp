// Copies that follow the edits: they leave the target equal to a whole
// copy, and the moves made one sequence at a time change no other
// sequence's record.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "model/edits.h"
#include "model/cleanup.h"
#include "models.h"
#include "sampler/clubbing.h"
#include "sampler/program_moves.h"
#include "sampler/site_moves.h"
#include "sampler/width_moves.h"

namespace {

// Two models made equal, then either edited (through the edits, which
// record what they change) and copied into the other: the copy that follows
// the edits gives what a whole copy gives, in both directions. Every few
// rounds an edit over all sequences, or a whole copy into a third model,
// which leaves the pair no longer made equal and must make the next copy a
// whole one.
TEST(CopyModelEdits, EqualsWholeCopy) {
  testsupport::RandomModelCase s = testsupport::buildRandomModel(testsupport::movesOptions(), 9);
  const FASTA &X = s.X;
  const structForAllConstants &a = s.allCons;
  modelStruct &work = s.model;
  modelStruct other = makeACopyOfModel(work);
  modelStruct third = makeACopyOfModel(work);
  seedWord seeds(5);
  std::mt19937 rng(4);
  for (int round = 0; round < 60; round++) {
    const int seq = static_cast<int>(rng() % work.numOfSequences);
    const int mot = static_cast<int>(rng() % work.numOfMotifs);
    modelStruct &edited = round % 2 ? work : other;
    switch (round % 10) {
      case 9: drawPrograms(X, edited, edited.numOfRegProgs, a, seeds); break;
      case 7: justCopyModel(edited, third); break;
      case 5:
        if (edited.motifs[mot].w < edited.maxW) extendMotif(X, edited, mot, motifEnd::left, a);
        break;
      case 3: emptyMotif(X, edited, mot, a.initw, a); break;
      default:
        moveSite(X, edited, seq, mot, -1, a);
        moveToProgram(X, edited, seq, static_cast<int>(rng() % edited.numOfRegProgs), a);
    }
    const modelStruct &source = edited;
    modelStruct &target = round % 2 ? other : work;
    modelStruct whole = makeACopyOfModel(target);
    justCopyModel(source, whole);
    copyModelEdits(source, target);
    SCOPED_TRACE("round " + std::to_string(round));
    testsupport::expectSameModel(target, whole);
  }
}

// Every move and clean-up, on random models: each sequence whose record
// changed is among those the model's changes list (the edits record them,
// no caller does), so a copy that follows them misses none.
TEST(SequenceChanges, EveryChangedRecordIsRecorded) {
  using move = std::function<void(testsupport::RandomModelCase &, int, runWorkspace &)>;
  const std::vector<std::pair<std::string, move>> moves = {
      {"samplezAO and clubbing",
       [](testsupport::RandomModelCase &s, int seq, runWorkspace &run) {
         for (int k = 0; k < s.model.numOfMotifs; k++) {
           samplezAO(s.X, s.model, k, seq, 1.0, s.allCons, run);
           if (s.model.totMotifs[seq] == 0) clubNonMotifsSeq(s.X, s.model, seq, s.allCons, run);
         }
       }},
      {"pickBestz",
       [](testsupport::RandomModelCase &s, int seq, runWorkspace &run) {
         for (int k = 0; k < s.model.numOfMotifs; k++) pickBestz(s.X, s.model, k, seq, s.allCons, run);
       }},
      {"sampleI", [](testsupport::RandomModelCase &s, int seq,
                     runWorkspace &run) { sampleI(s.X, s.model, seq, s.allCons, run); }},
      {"sampleIlimitedProgs",
       [](testsupport::RandomModelCase &s, int seq, runWorkspace &run) {
         sampleIlimitedProgs(s.X, s.model, seq, 2, s.allCons, run);
       }},
      {"pickBestI", [](testsupport::RandomModelCase &s, int seq,
                       runWorkspace &) { pickBestI(s.X, s.model, seq, s.allCons); }},
      {"width moves",
       [](testsupport::RandomModelCase &s, int seq, runWorkspace &run) {
         const int k = seq % s.model.numOfMotifs;
         if (seq % 2) {
           sampleLeftEnd(s.X, s.model, k, s.allCons, run.seeds);
           sampleRightEnd(s.X, s.model, k, s.allCons, run.seeds);
         } else {
           trimLeftEnd(s.X, s.model, k, s.allCons);
           trimRightEnd(s.X, s.model, k, s.allCons);
         }
       }},
      {"clubbing and clean-ups",
       [](testsupport::RandomModelCase &s, int seq, runWorkspace &run) {
         switch (seq % 4) {
           case 0: clubNonMotifs(s.X, s.model, s.allCons, run); break;
           case 1: clubNonMotifsTogether(s.X, s.model, s.allCons); break;
           case 2: cleanUp(s.X, s.model, s.allCons.initw, s.allCons); break;
           default: removeSmallProgsCompletely(s.X, s.model, 4, s.allCons, run.seeds);
         }
       }},
  };
  for (const auto &[name, apply] : moves)
    for (const testsupport::RandomModelOptions &c : testsupport::propertyCases()) {
      SCOPED_TRACE(name + ", " + c.name);
      testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 13);
      runWorkspace run(13);
      modelStruct &m = s.model;
      modelStruct before = makeACopyOfModel(m);
      int changedRecords = 0;
      for (int seq = 0; seq < m.numOfSequences; seq++) {
        justCopyModel(m, before);  // nothing recorded from here
        apply(s, seq, run);
        const sequenceChanges &changes = m.changes;
        if (changes.all()) continue;
        for (int i = 0; i < m.numOfSequences; i++) {
          bool same = m.I[i] == before.I[i] && m.totMotifs[i] == before.totMotifs[i];
          for (int k = 0; k < m.numOfMotifs; k++)
            same = same && m.z[i][k] == before.z[i][k] && m.zDenom[i][k] == before.zDenom[i][k];
          if (same) continue;
          changedRecords++;
          const std::vector<int> &told = changes.touched();
          ASSERT_NE(std::find(told.begin(), told.end(), i), told.end())
              << "sequence " << i << " changed unrecorded, after the move on " << seq;
        }
      }
      EXPECT_GT(changedRecords, 0);  // the move did change records
    }
}

}  // namespace
