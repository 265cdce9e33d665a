// The full log posterior of a model and the window scores under a motif.
#pragma once

#include "model/model.h"

struct structForAllConstants;

// The model's full log posterior, from its summary terms alone: -totDenom,
// the partZ of every motif and the program and presence terms.
double fullPosterior(const FASTA &X, const modelStruct &eModel,
                     const structForAllConstants &allCons);

// Probability of the window at z[seq][mot] under the motif's frequencies,
// or 0 when the motif cannot be placed there.
double scorePieceByMotif(const FASTA &X, const modelStruct &eModel, int mot, int seq);

// Product of the motif's raw counts along the window at z[seq][mot], or 0
// for an unusable window; other motifs' sites are not consulted.
double scorePieceByMotifAO(const FASTA &X, const modelStruct &eModel, int mot, int seq);
