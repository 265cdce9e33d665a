// A motif's edge columns judged by their own bases (--trim-edges): each
// column at either end is kept only where a column of its own explains its
// sites' bases better than the background does.
//
// The evidence over all positions prices a column by leave-one-out
// frequencies, about three nats for a column of a hundred sites, and the
// background reads the bases that follow a site in the context of the
// site's own bases: next to a motif with runs of one base, that context
// mispredicts them by a nat or more, and the two nearly cancel, so flat
// columns at the ends of a weak motif were kept. A column's marginal
// likelihood under the counts' Dirichlet prior prices it at about
// (3/2) ln N instead, and flat columns do not pass it, while a weak column
// that the motif really has (e.g. the purine column opening a p53 half site)
// does.
#pragma once

#include "model/model.h"

struct structForAllConstants;

// ln of the marginal likelihood of column j's bases at motif mot's sites,
// under a Dirichlet prior of allCons.pseudo per base, less the background's
// ln probability of the same bases at the same positions.
double edgeColumnEvidence(const FASTA &X, const modelStruct &eModel, int mot, int j,
                          const structForAllConstants &allCons);

// Column j of motif mot pays for itself: its evidence is above 0.
bool columnPays(const FASTA &X, const modelStruct &eModel, int mot, int j,
                const structForAllConstants &allCons);

// Takes off, one at a time, each end column of motif mot that does not pay,
// down to the model's minimum width. Returns the columns taken off.
int trimFlatEdges(const FASTA &X, modelStruct &eModel, int mot,
                  const structForAllConstants &allCons);
