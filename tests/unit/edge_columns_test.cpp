// A motif's end columns judged by their own bases: flat columns next to a
// site go, though the evidence over all positions would keep them, and a
// weak column that the sites really share stays.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "learning/edge_columns.h"
#include "learning/evidence_choices.h"
#include "model/consistency.h"
#include "models.h"

using namespace testsupport;

namespace {

// 100 sequences of 150 bases from a first-order chain that repeats the last
// base with probability 0.4, each given a site pasted over it: a weak column
// (A or G 0.4 each, C or T 0.1) and TGACGCCC. The base after a site was
// drawn after the base the site replaced, but the background reads it after
// the site's C, where it expects another C: a column there explains the
// bases better than the background by a few nats, about what the evidence's
// leave-one-out price of a column is.
struct PastedSites {
  structForAllConstants allCons = smallSettings(1, 1, 0, 4, 11, 13);
  FASTA X;
  std::vector<int> starts;  // each site's first base (its weak column)
};

// With `copies` 2, each sequence gets the site twice (in either half) and
// `starts` holds the copy whose next base is not a C where one is: the
// choice a matrix with a column after the site makes, the column being
// flat but for where it was chosen.
PastedSites pastedSites(int copies = 1) {
  PastedSites p;
  p.allCons.minsites = 0;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0, 1);
  const std::string core = "TGACGCCC";
  std::vector<std::string> seqs;
  for (int i = 0; i < 100; i++) {
    std::string s = "A";
    for (int t = 1; t < 150; t++)
      s.push_back(u(rng) < 0.4 ? s.back() : "ACGT"[rng() % 4]);
    const double w = u(rng);
    const char weak = w < 0.4 ? 'A' : w < 0.8 ? 'G' : w < 0.9 ? 'C' : 'T';
    const int at = 10 + static_cast<int>(rng() % (copies == 1 ? 120 : 50));
    s.replace(at, 9, std::string(1, weak) + core);
    int held = at;
    if (copies == 2) {
      const int second = at + 65;
      s.replace(second, 9, std::string(1, weak) + core);
      if (s[at + 9] == 'C') held = second;
    }
    seqs.push_back(s);
    p.starts.push_back(held);
  }
  p.X = storeFromSequences(seqs, p.allCons);
  return p;
}

}  // namespace

TEST(EdgeColumns, FlatEndsGoAndTheWeakColumnStays) {
  const PastedSites p = pastedSites();
  struct Case {
    const char *name;
    int width, offset;  // the motif's starting width, its first column's offset from the site
  };
  for (const Case c : {Case{"a flat column at either end", 11, -1},
                       Case{"the site alone", 9, 0}}) {
    for (int trim = 0; trim <= 1; trim++) {
      structForAllConstants allCons = p.allCons;
      allCons.initw = c.width;
      allCons.trimEdges = trim;
      std::vector<Site> sites;
      for (int i = 0; i < 100; i++) sites.push_back({i, 0, p.starts[i] + c.offset});
      modelStruct model = modelWithSites(p.X, allCons, sites);
      runWorkspace run(1);
      run.reserve(p.X, model);
      evidenceChooser choose(p.X, model, allCons, run, c.width);
      const double e = choose.chooseWidths(model, choose.evidenceOf(model));
      EXPECT_NEAR(e, choose.evidenceOf(model), 1e-9) << c.name;
      EXPECT_EQ(checkConsistency(p.X, model, allCons), 1) << c.name;
      if (trim == 0) {
        // The fault: the evidence alone keeps (or adds) the column after
        // the site.
        EXPECT_GT(model.motifs[0].w, 9) << c.name;
        continue;
      }
      EXPECT_EQ(model.motifs[0].w, 9) << c.name;
      EXPECT_EQ(model.z[0][0], p.starts[0]) << c.name;
      EXPECT_GT(columnEvidence(p.X, heldSites(model, 0), 0, allCons), 0) << c.name;
    }
  }
}

TEST(EdgeColumns, AColumnIsJudgedAtTheWindowsChosenWithoutIt) {
  // The motif: the core and the column after it.
  const PastedSites p = pastedSites(2);
  structForAllConstants allCons = p.allCons;
  allCons.initw = 9;
  allCons.trimEdges = 1;
  std::vector<Site> sites;
  for (int i = 0; i < 100; i++) sites.push_back({i, 0, p.starts[i] + 1});
  // At the sites held, the column after the core lacks C and pays for itself.
  EXPECT_GT(columnEvidence(p.X, heldSites(modelWithSites(p.X, allCons, sites), 0), 8, allCons), 0);
  for (const columnSites where : {columnSites::held, columnSites::chosenWithout}) {
    modelStruct model = modelWithSites(p.X, allCons, sites);
    runWorkspace run(1);
    run.reserve(p.X, model);
    evidenceChooser choose(p.X, model, allCons, run, 9);
    choose.chooseWidths(model, choose.evidenceOf(model), where);
    EXPECT_EQ(checkConsistency(p.X, model, allCons), 1);
    // Chosen without it, the two copies tie on the core, and the base after
    // the one chosen is the background's: the column goes.
    EXPECT_EQ(model.motifs[0].w, where == columnSites::held ? 9 : 8);
    EXPECT_EQ(model.z[0][0], p.starts[0] + 1);
  }
}
