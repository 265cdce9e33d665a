// A motif's edge columns judged by their own bases (--trim-edges): each
// column at either end is kept only where a column of its own explains the
// bases there better than the background does.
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
//
// Judged at the sites the motif holds, a column vouches for itself: the
// sites were placed (by the sweeps' tally and the polish's most probable
// windows) with the column in the matrix, so a sequence's site went to a
// window whose base there the column favoured over the windows it competed
// with. On the fly set a last column with C at 3 of 78 sites, flat but for
// that, paid some four nats so. Once the sites are final, a column is
// judged instead at the windows the motif would choose without it, whose
// bases there nothing selected. Not before: a motif still being learnt holds
// many sites that are not its matrix's best windows (60 of 150 for one on
// the fly set), the best windows without a column are then mostly chance
// ones, and real columns failed there one after another.
#pragma once

#include <vector>

#include "model/model.h"
#include "sampler/workspace.h"

struct structForAllConstants;

// Where an edge column's bases are read: at the motif's sites, or at the
// windows the motif would choose without the column.
enum class columnSites { held, chosenWithout };

// ln of the marginal likelihood of the bases at column j of the windows at
// `starts` (stored starts, -1 for none, one per sequence), under a Dirichlet
// prior of allCons.pseudo per base, less the background's ln probability of
// the same bases at the same positions.
double columnEvidence(const FASTA &X, const std::vector<int> &starts, int j,
                      const structForAllConstants &allCons);

// Per sequence, the stored start of motif mot's site, or -1.
std::vector<int> heldSites(const modelStruct &eModel, int mot);

// Per sequence holding a site of motif mot (-1 for the others): the stored
// start of the window of the motif's width that the motif would choose there
// without column j: the best free window by the other columns, their
// frequencies counted without the sequence's own site.
std::vector<int> windowsWithoutColumn(const FASTA &X, const modelStruct &eModel, int mot, int j,
                                      runWorkspace &run);

// Column j of motif mot pays for itself: its columnEvidence at `where` is
// above 0.
bool columnPays(const FASTA &X, const modelStruct &eModel, int mot, int j, columnSites where,
                const structForAllConstants &allCons, runWorkspace &run);

// Takes off, one at a time, each end column of motif mot that does not pay,
// down to the model's minimum width. Returns the columns taken off.
int trimFlatEdges(const FASTA &X, modelStruct &eModel, int mot, columnSites where,
                  const structForAllConstants &allCons, runWorkspace &run);
