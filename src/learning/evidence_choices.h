// The whole-model choices of the discovery schedule, each made by the
// evidence over all positions: which motifs stay, which near-copies become
// one motif, whether a seeded motif comes in (and replaces the partial copies
// it overlaps), and how the sequences fall into programs.
//
// Each candidate is a whole model, scored once; a candidate replaces the
// model only when its evidence is strictly higher, so a tie keeps the model.
#pragma once

#include <utility>
#include <vector>

#include "sampler/program_mixture.h"
#include "learning/edge_columns.h"
#include "learning/seeded_motif.h"
#include "model/model.h"
#include "sampler/evidence.h"
#include "sampler/workspace.h"

struct structForAllConstants;

// What the choices share: the data, the settings, the run's scratch, a
// candidate model of the same shape and the evidence of the current model.
struct evidenceChooser {
  const FASTA &X;
  const structForAllConstants &allCons;
  runWorkspace &run;
  int initW;
  modelStruct candidate;  // the model being weighed
  modelStruct chosen;     // the best candidate so far
  evidenceParts parts;

  evidenceChooser(const FASTA &X, const modelStruct &shape, const structForAllConstants &allCons,
                  runWorkspace &run, int initW);

  // The evidence of a model (parts keeps its terms).
  double evidenceOf(const modelStruct &model);

  // Empties, one at a time, each motif whose removal raises the evidence.
  // Returns the model's evidence after.
  double dropMotifs(modelStruct &model, double current);

  // Each motif's width: with --trim-edges first without the end columns
  // whose bases do not pay (learning/edge_columns; read where `edges` says:
  // at the windows chosen without them once the sites are final), then cut
  // to its informative core when that raises the evidence, then one column
  // at either end at a time (narrower or wider; with --trim-edges no column
  // that does not pay is added) while the evidence rises.
  double chooseWidths(modelStruct &model, double current,
                      columnSites edges = columnSites::held);

  // For every two motifs whose matrices align closely (either strand), the
  // model where one takes the other's sequences (its best free window in
  // each) and the other is emptied; kept when the evidence rises.
  double mergeCopies(modelStruct &model, double current);

  // Each seeded motif in a free slot, alone beside the model's motifs and in
  // place of those whose sites it overlaps; the better of the two is kept
  // when it raises the evidence.
  double offerSeeded(modelStruct &model, const std::vector<seededMotif> &seeded, double current);

  // Each motif of `from` that is empty in `model`, put back with its sites
  // (where their windows are free), alone or in place of the motifs that
  // took its windows, when that raises the evidence: a copy that took a
  // motif's sites in the posterior sweeps gives them back when the motif
  // it replaced was the better. Only motifs significant at the seeded
  // motifs' level (kSeededMotifLevel, among the motifs of `from`) are tried.
  double restoreMotifs(modelStruct &model, const modelStruct &from, double current);

  // Empties every motif whose alignment is not significant against
  // shuffles of the input (the motif table's test, E below its level among
  // the model's motifs): the evidence ranks models, the significance says
  // what is real, and only real motifs define programs.
  double dropInsignificant(modelStruct &model, double current);

  // The programs: memberships drawn again for 1, 2, ... programs and swept,
  // stopping once two counts in a row bring no gain; then merges of two
  // programs and splits of one by a motif's presence, while they raise the
  // evidence; last the programs below -C dissolved. Each program in use
  // pays ln N of evidence in these comparisons (see programEvidence). With
  // --expected-presence the evidence weighs each motif's presence in a
  // sequence as its expectation, and the reassignment fits a mixture.
  // With --likeliest-programs each sequence then goes to its likeliest
  // program of the mixture fitted to those programs. Returns the evidence
  // of the programs as chosen, without that price.
  double choosePrograms(modelStruct &model, double current);

 private:
  // A motif's width and sites (sequence, stored start), offered to a model.
  struct offeredMotif {
    int width = 0;
    std::vector<std::pair<int, int>> sites;
  };
  // The model with the motif in slot `slot` (if empty, else the first empty
  // one), alone and in place of the motifs it overlaps on a quarter of their
  // sites or more; the better of the two kept when it raises the evidence.
  double offer(modelStruct &model, const offeredMotif &motif, int slot, double current);
  // The candidate becomes the chosen one when it scores above bestScore.
  void weigh(double score, double &bestScore);
  // The candidate replaces the model when its score beats current.
  bool takeCandidate(modelStruct &model, double score, double &current);
  // The chosen candidate replaces the model when it beat current.
  bool adopt(modelStruct &model, double bestScore, double &current);
  // The programs' evidence less ln N a program in use; with
  // --expected-presence each motif's presence weighed as its expectation
  // (sampler/program_mixture).
  double programEvidence(const modelStruct &model) const;
  // The model's programs, sites and ln S_ik (from parts) for the motifs in use.
  programMixtureData mixtureData(const modelStruct &model) const;
  double explorePrograms(modelStruct &model, double current);
  double mergeAndSplitPrograms(modelStruct &model, double current);
  // The programs reassigned, kept when the evidence rose.
  double reassignPrograms(modelStruct &model, double current);
  void moveToLargestTerms(modelStruct &model);
  void fitPrograms(modelStruct &model, siteFreeStart start = siteFreeStart::labelled);
};
