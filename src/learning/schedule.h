// The learning schedule of one run: six phases, the best model kept.
#pragma once

#include <cstdio>

#include "model/model.h"
#include "learning/seeded_motif.h"
#include "sampler/workspace.h"

struct structForAllConstants;

// Learns from the starting model eModel (which becomes the working chain) and
// returns the best model seen. fp1: the posterior trace or null; fp2: the
// progress file or null. Draws on run.seeds, uses run's scratch and records
// what it did in run.stats. The seeded motifs, when given, are offered to
// the best model last, one after another.
modelStruct learnModel(const FASTA &X, modelStruct &eModel, std::FILE *fp1, std::FILE *fp2,
                       const structForAllConstants &allCons, runWorkspace &run,
                       const std::vector<seededMotif> *seeded = nullptr);
