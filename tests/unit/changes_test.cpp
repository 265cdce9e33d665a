// Copies that follow the changed sequences: they leave the target equal to a
// whole copy, and the moves the schedule follows one sequence at a time
// change no other sequence's record.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "model/changes.h"
#include "models.h"
#include "sampler/clubbing.h"
#include "sampler/program_moves.h"
#include "sampler/site_moves.h"

namespace {

// Two models made equal, then the first edited on a few sequences and a copy
// of the summaries: the followed copy gives what a whole copy gives, in both
// directions, and a whole-model change falls back to the whole copy.
TEST(SequenceChanges, CopyEqualsWholeCopy) {
  testsupport::RandomModelCase s = testsupport::buildRandomModel(testsupport::movesOptions(), 9);
  modelStruct &work = s.model;
  modelStruct other = makeACopyOfModel(work);
  sequenceChanges changes(work.numOfSequences);
  std::mt19937 rng(4);
  for (int round = 0; round < 40; round++) {
    const bool all = round % 10 == 9;
    const int seq = static_cast<int>(rng() % work.numOfSequences);
    const int mot = static_cast<int>(rng() % work.numOfMotifs);
    modelStruct &edited = round % 2 ? work : other;
    if (all) {
      for (int i = 0; i < edited.numOfSequences; i++)
        testsupport::setProgram(edited, i, (edited.I[i] + 1) % edited.numOfRegProgs);
      changes.touchAll();
    } else {
      testsupport::removeSite(s.X, edited, seq, mot, s.allCons);
      testsupport::setProgram(edited, seq, static_cast<int>(rng() % edited.numOfRegProgs));
      changes.touch(seq);
      changes.touch(seq);  // told twice, copied once
    }
    const modelStruct &source = edited;
    modelStruct &target = round % 2 ? other : work;
    modelStruct whole = makeACopyOfModel(target);
    justCopyModel(source, whole);
    changes.copy(source, target);
    SCOPED_TRACE("round " + std::to_string(round));
    testsupport::expectSameModel(target, whole);
  }
}

// Each move the schedule follows through one sequence's record, on random
// models: every other sequence's site starts, window backgrounds, motif
// count and program are as before.
TEST(SequenceChanges, PerSequenceMovesChangeOnlyTheirSequence) {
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
                     runWorkspace &run) { sampleI(s.X, s.model, seq, run); }},
      {"sampleIlimitedProgs", [](testsupport::RandomModelCase &s, int seq,
                                 runWorkspace &run) { sampleIlimitedProgs(s.X, s.model, seq, 2, run); }},
      {"pickBestI", [](testsupport::RandomModelCase &s, int seq,
                       runWorkspace &) { pickBestI(s.X, s.model, seq, s.allCons); }},
  };
  for (const auto &[name, apply] : moves)
    for (const testsupport::RandomModelOptions &c : testsupport::propertyCases()) {
      SCOPED_TRACE(name + ", " + c.name);
      testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 13);
      runWorkspace run(13);
      modelStruct &m = s.model;
      for (int seq = 0; seq < m.numOfSequences; seq++) {
        const modelStruct before = makeACopyOfModel(m);
        apply(s, seq, run);
        for (int i = 0; i < m.numOfSequences; i++) {
          if (i == seq) continue;
          ASSERT_EQ(m.I[i], before.I[i]) << "sequence " << i;
          ASSERT_EQ(m.totMotifs[i], before.totMotifs[i]) << "sequence " << i;
          for (int k = 0; k < m.numOfMotifs; k++) {
            ASSERT_EQ(m.z[i][k], before.z[i][k]) << "sequence " << i;
            ASSERT_EQ(m.zDenom[i][k], before.zDenom[i][k]) << "sequence " << i;
          }
        }
      }
    }
}

}  // namespace
