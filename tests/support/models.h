// Test support: every way the tests build a model, each with its derived
// counts kept current the way the moves keep them.
//
//   random:      buildRandomModel(options) gives random sequences, read back
//                through the reader, and a starting model on them, either as
//                a run starts (initializeRandomModel) or with sites scattered
//                at random widths (options.fill >= 0); propertyCases() lists
//                the shapes the moves' property tests run on.
//   hand-built:  modelWithSites / modelFromStarts from given sites and
//                programs; placeSite, removeSite and setProgram edit them.
//                They write the record themselves, apart from the edits of
//                model/edits.h: the checker's tests build models that the
//                edits refuse to make, and a fixture made by the code under
//                test would hide its faults.
//   checks:      sitesApartViolation, sitesOf, expectSameModel.
//
// A random case is reproducible from options.seed: the sequences come from a
// generator seeded with it, the model from a seed word equal to it.
#pragma once

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/mathx.h"
#include "common/settings.h"
#include "model/bookkeeping.h"
#include "model/init.h"
#include "model/model.h"
#include "model/placement.h"
#include "sequence/background.h"
#include "sequence/fasta.h"
#include "test_store.h"

namespace testsupport {

// Default settings with small dimensions: r program and m motif slots,
// widths minw..maxw starting at initw, both strands when rev is 1.
inline structForAllConstants smallSettings(int r, int m, int rev, int minw = 3, int initw = 3,
                                           int maxw = 10) {
  structForAllConstants allCons = defaultSettings();
  allCons.r = r;
  allCons.m = m;
  allCons.rev = rev;
  allCons.minw = minw;
  allCons.initw = initw;
  allCons.maxw = maxw;
  return allCons;
}

// --- hand-built models ---------------------------------------------------------

// Recounts everything that follows from z, I and the widths.
inline void recountDerived(const FASTA &X, modelStruct &model, const structForAllConstants &allCons) {
  model.totDenom = 0;
  for (int i = 0; i < model.numOfSequences; i++) {
    model.totMotifs[i] = 0;
    for (int k = 0; k < model.numOfMotifs; k++) {
      model.zDenom[i][k] = 0;
      if (model.z[i][k] == -1) continue;
      model.zDenom[i][k] = scorePieceByTable(model, k, i, model.z[i][k], X);
      model.totDenom += lnCheck(model.zDenom[i][k]);
      model.totMotifs[i] += 1;
    }
  }
  for (int p = 0; p < model.numOfRegProgs; p++) model.gammaCounts[p] = allCons.pseudoGamma;
  for (int i = 0; i < model.numOfSequences; i++) model.gammaCounts[model.I[i]] += 1;
  computeVAVP(model, allCons);
  computeCounts(X, model, allCons);
}

// A null model with the given sites ({sequence, motif, start}) and programs.
struct Site {
  int seq, mot, start;
};
inline modelStruct modelWithSites(const FASTA &X, const structForAllConstants &allCons,
                                  const std::vector<Site> &sites,
                                  const std::vector<int> &programs = {}) {
  modelStruct model = initializeNullModel(X, allCons);
  for (const Site &s : sites) model.z[s.seq][s.mot] = s.start;
  for (size_t i = 0; i < programs.size(); i++) model.I[i] = programs[i];
  recountDerived(X, model, allCons);
  return model;
}

// The same from the whole table of starts (z[i][k], -1 for none), the
// programs of all sequences and, when given, the motif widths.
inline modelStruct modelFromStarts(const FASTA &X, const structForAllConstants &allCons,
                                   const std::vector<std::vector<int>> &z,
                                   const std::vector<int> &I,
                                   const std::vector<int> &widths = {}) {
  modelStruct model = initializeNullModel(X, allCons);
  for (size_t k = 0; k < widths.size(); k++) model.motifs[k].w = widths[k];
  for (int i = 0; i < model.numOfSequences; i++) {
    model.I[i] = I[i];
    for (int k = 0; k < model.numOfMotifs; k++) model.z[i][k] = z[i][k];
  }
  recountDerived(X, model, allCons);
  return model;
}

// Removes motif mot's site from sequence seq (if any), updating every count.
inline void removeSite(const FASTA &X, modelStruct &eModel, int seq, int mot,
                       const structForAllConstants &allCons) {
  if (eModel.z[seq][mot] == -1) return;
  removeMotifCounts(X, eModel, mot, seq, allCons);
  eModel.totDenom -= lnCheck(eModel.zDenom[seq][mot]);
  eModel.zDenom[seq][mot] = 0;
  eModel.z[seq][mot] = -1;
  eModel.totMotifs[seq]--;
  eModel.VPcounts[eModel.I[seq]][mot] -= 1;
  eModel.VAcounts[eModel.I[seq]][mot] += 1;
}

// Places motif mot's site at stored position pos of sequence seq (moving it
// if it has one), updating every count. The caller picks a usable window.
inline void placeSite(const FASTA &X, modelStruct &eModel, int seq, int mot, int pos,
                      const structForAllConstants &allCons) {
  removeSite(X, eModel, seq, mot, allCons);
  eModel.z[seq][mot] = pos;
  eModel.zDenom[seq][mot] = scorePieceByTable(eModel, mot, seq, pos, X);
  eModel.totDenom += lnCheck(eModel.zDenom[seq][mot]);
  eModel.totMotifs[seq]++;
  eModel.VAcounts[eModel.I[seq]][mot] -= 1;
  eModel.VPcounts[eModel.I[seq]][mot] += 1;
  addMotifCounts(X, eModel, mot, seq, allCons);
}

// Moves sequence seq into program p, updating gammaCounts and the presence counts.
inline void setProgram(modelStruct &eModel, int seq, int p) {
  const int old = eModel.I[seq];
  eModel.gammaCounts[old] -= 1;
  eModel.gammaCounts[p] += 1;
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    Matrix<double> &counts = eModel.z[seq][k] == -1 ? eModel.VAcounts : eModel.VPcounts;
    counts[old][k] -= 1;
    counts[p][k] += 1;
  }
  eModel.I[seq] = p;
}

// --- random models ---------------------------------------------------------------

// Random widths within the limits, random programs, and for each motif and
// sequence (with probability fill) a site at a random free usable start.
inline modelStruct randomSiteModel(const FASTA &X, const structForAllConstants &allCons,
                                   std::mt19937 &rng, double fill) {
  modelStruct model = initializeNullModel(X, allCons);
  std::uniform_real_distribution<double> u(0, 1);
  for (countStruct &motif : model.motifs)
    motif.w = allCons.minw + static_cast<int>(rng() % (allCons.maxw - allCons.minw + 1));
  for (int i = 0; i < model.numOfSequences; i++) {
    model.I[i] = static_cast<int>(rng() % model.numOfRegProgs);
    for (int k = 0; k < model.numOfMotifs; k++) {
      if (u(rng) >= fill) continue;
      for (int attempt = 0; attempt < 30; attempt++) {
        model.z[i][k] = static_cast<int>(rng() % X.length[i]);
        if (pieceContainsNorOverlaps(X, model, i, k) == 0) break;
        model.z[i][k] = -1;
      }
    }
  }
  recountDerived(X, model, allCons);
  return model;
}

struct RandomModelOptions {
  std::string name;         // for the trace of a property test
  int numOfSequences = 12;
  int length = 40;          // longest forward length
  int minLength = -1;       // shortest forward length; -1 means all are `length` long
  double nProbability = 0;  // chance of an N run starting at a position
  int rev = 1;              // 1: both strands stored
  int minw = 4;
  int initw = 6;
  int maxw = 20;
  int r = 3;                // program slots
  int m = 3;                // motif slots
  double zprob = 1.0;
  double fill = -1;         // >= 0: sites scattered with this chance (randomSiteModel)
  unsigned int seed = 1;
};

struct RandomModelCase {
  structForAllConstants allCons;
  std::vector<std::string> sequences;  // forward text of each record
  std::string fasta;                   // the FASTA text the store was read from
  FASTA X;
  modelStruct model;
  seedWord seeds = 0;  // the run's seed word after initialisation
};

// The settings these options stand for (defaults elsewhere).
inline structForAllConstants settingsFor(const RandomModelOptions &options) {
  structForAllConstants allCons =
      smallSettings(options.r, options.m, options.rev, options.minw, options.initw, options.maxw);
  allCons.zprob = options.zprob;
  return allCons;
}

inline RandomModelCase buildRandomModel(const RandomModelOptions &options) {
  RandomModelCase c;
  c.allCons = settingsFor(options);
  std::mt19937 rng(options.seed);
  const int shortest = options.minLength < 0 ? options.length : options.minLength;
  for (int i = 0; i < options.numOfSequences; i++) {
    int length = shortest + static_cast<int>(rng() % (options.length - shortest + 1));
    c.sequences.push_back(randomDNA(rng, length, options.nProbability));
  }
  for (size_t i = 0; i < c.sequences.size(); i++)
    c.fasta += ">s" + std::to_string(i + 1) + "\n" + c.sequences[i] + "\n";
  c.X = storeFromText(c.fasta, c.allCons);
  c.seeds = options.seed;
  c.model = options.fill >= 0 ? randomSiteModel(c.X, c.allCons, rng, options.fill)
                              : initializeRandomModel(c.X, c.allCons, c.seeds);
  return c;
}

inline RandomModelCase buildRandomModel(RandomModelOptions options, unsigned int seed) {
  options.seed = seed;
  return buildRandomModel(options);
}

// The moves' usual random case: sequences of 20 to 60 bases with a few N
// runs, widths 3 to 30, and most motifs given a starting site.
inline RandomModelOptions movesOptions() {
  RandomModelOptions o;
  o.name = "both strands";
  o.nProbability = 0.03;
  o.minLength = 20;
  o.length = 60;
  o.minw = 3;
  o.maxw = 30;
  o.zprob = 0.7;
  return o;
}

// The shapes the property tests run on: both strands and one, Ns, crowded
// short sequences, narrow motifs at the minimum width and wide ones at the
// maximum.
inline std::vector<RandomModelOptions> propertyCases() {
  std::vector<RandomModelOptions> cases;
  const RandomModelOptions base = movesOptions();
  cases.push_back(base);
  RandomModelOptions single = base;
  single.name = "one strand";
  single.rev = 0;
  cases.push_back(single);
  RandomModelOptions crowded = base;
  crowded.name = "crowded";
  crowded.minLength = 8;
  crowded.length = 16;
  crowded.m = 4;
  crowded.initw = 3;
  crowded.zprob = 1.0;
  crowded.nProbability = 0.1;
  cases.push_back(crowded);
  RandomModelOptions narrow = base;
  narrow.name = "minimum width";
  narrow.minw = 1;
  narrow.initw = 1;
  narrow.rev = 0;
  cases.push_back(narrow);
  RandomModelOptions wide = base;
  wide.name = "maximum width";
  wide.minw = 6;
  wide.maxw = 24;
  wide.initw = 24;
  wide.minLength = 20;
  wide.length = 70;
  cases.push_back(wide);
  return cases;
}

// --- checks ------------------------------------------------------------------------

// "" when every present site is usable and meets no other site or mirror;
// else a description of the first that does not.
inline std::string sitesApartViolation(const FASTA &X, const modelStruct &model) {
  for (int i = 0; i < model.numOfSequences; i++)
    for (int k = 0; k < model.numOfMotifs; k++)
      if (model.z[i][k] >= 0 && pieceContainsNorOverlaps(X, model, i, k) != 0)
        return "seq " + std::to_string(i) + " motif " + std::to_string(k) + " at " +
               std::to_string(model.z[i][k]) + " is unusable or overlaps";
  return "";
}

inline int sitesOf(const modelStruct &model, int mot) {
  int n = 0;
  for (int i = 0; i < model.numOfSequences; i++) n += model.z[i][mot] != -1;
  return n;
}

// Every meaningful value of two models agrees (count columns up to w only).
inline void expectSameModel(const modelStruct &a, const modelStruct &b) {
  ASSERT_EQ(a.numOfSequences, b.numOfSequences);
  ASSERT_EQ(a.numOfRegProgs, b.numOfRegProgs);
  ASSERT_EQ(a.numOfMotifs, b.numOfMotifs);
  EXPECT_EQ(a.minW, b.minW);
  EXPECT_EQ(a.maxW, b.maxW);
  EXPECT_EQ(a.z, b.z);
  EXPECT_EQ(a.zDenom, b.zDenom);
  EXPECT_EQ(a.totDenom, b.totDenom);
  EXPECT_EQ(a.I, b.I);
  EXPECT_EQ(a.totMotifs, b.totMotifs);
  EXPECT_EQ(a.VAcounts, b.VAcounts);
  EXPECT_EQ(a.VPcounts, b.VPcounts);
  EXPECT_EQ(a.gammaCounts, b.gammaCounts);
  EXPECT_EQ(a.partZ, b.partZ);
  for (int k = 0; k < a.numOfMotifs; k++) {
    ASSERT_EQ(a.motifs[k].w, b.motifs[k].w) << "motif " << k;
    EXPECT_EQ(a.motifs[k].total, b.motifs[k].total) << "motif " << k;
    for (int bse = 0; bse < 4; bse++)
      for (int j = 0; j < a.motifs[k].w; j++)
        EXPECT_EQ(a.motifs[k].counts[bse][j], b.motifs[k].counts[bse][j]);
  }
}

}  // namespace testsupport
