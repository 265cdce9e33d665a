// The seeded motif in a run's model: put into a free motif slot of the best
// model once its learning is done (kept only when the model scores higher
// with it), and found again among the reported motifs.
#pragma once

#include "model/model.h"
#include "search/seeded_search.h"
#include "sequence/fasta.h"

struct structForAllConstants;

// Puts the seeded motif's sites into the model's first empty motif slot,
// leaving out those that meet another motif's site. Returns false, the slot
// left empty (the model as it was but for the rounding of its running sums),
// when there is no empty slot, when more than a quarter of its sites meet
// sites already there (the motif is in the model) or when fewer than -S
// remain.
bool placeSeededMotif(const FASTA &X, modelStruct &eModel, const seededMotif &seeded,
                      const structForAllConstants &allCons);

// The seeded motifs offered to every run of the analysis, in the order they
// are offered: with --discover those of the several-motif search (see
// search/seeded_motifs), low-complexity ones only with
// --keep-low-complexity; otherwise the one seeded motif of findSeededMotif,
// empty when its search is off or found nothing.
std::vector<seededMotif> analysisSeededMotifs(const FASTA &X, const structForAllConstants &allCons);

// The stored sequences with every site of the motifs (both strands where
// both are stored) made unknown, code 4: the input without the motifs found,
// as the background should see it.
std::vector<std::vector<unsigned char>> withoutSites(const FASTA &X,
                                                     const std::vector<seededMotif> &motifs);

// The number (from 1, in slot order) of the model's motif that holds half of
// the seeded motif's sites or more, 0 when none does.
int seededMotifNumber(const FASTA &X, const modelStruct &eModel, const seededMotif &seeded);
