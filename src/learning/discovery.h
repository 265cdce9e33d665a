// The discovery schedule of one run (--evidence, and --discover): the site,
// program and width moves of the sampler, with every whole-model comparison
// made by the evidence over all positions, and the sites reported from the
// posterior.
//
//   1. chains: --chains random starts, each swept -c/2 sweeps at a time,
//      the better half by evidence going on after each round (successive
//      halving), until one is left; it goes on until -c sweeps bring no
//      better evidence or -i sweeps are done;
//   2. choices on its best state: the seeded motifs offered (alone, or in
//      place of the partial copies they overlap), near-copies merged, motifs
//      that do not pay dropped, widths chosen (with --trim-edges no end
//      column whose bases do not pay, learning/edge_columns); then -c more
//      sweeps from there;
//   3. the posterior: --posterior-sweeps sweeps at fixed widths, every site
//      and program tallied; each motif keeps as many sites as they held on
//      average, where they held one most often, and -S is applied to them;
//   4. copies and motifs again, motifs not significant against shuffles
//      dropped; with --polish-motifs each motif left polished by
//      expectation-maximisation on the evidence (learning/motif_polish) and
//      its width chosen again; then the programs by evidence.
#pragma once

#include <cstdio>
#include <vector>

#include "learning/seeded_motif.h"
#include "model/model.h"
#include "sampler/workspace.h"

struct structForAllConstants;

// Learns from the starting model eModel (the first chain) and returns the
// model to report. fp1: the evidence trace or null; fp2: the progress file or
// null. Draws on run.seeds only, so a run is reproducible from its seed.
modelStruct discoverModel(const FASTA &X, modelStruct &eModel, std::FILE *fp1, std::FILE *fp2,
                          const structForAllConstants &allCons, runWorkspace &run,
                          const std::vector<seededMotif> &seeded);
