// Site edits the discovery schedule makes beyond the moves, each composed of
// the model's own bookkeeping functions so that the model stays consistent.
#pragma once

#include "model/model.h"

struct structForAllConstants;

// True when motif mot (at its width) could take a site at stored position pos
// of sequence seq: the window fits, holds no unknown base and meets no other
// motif's site there (nor its mirror).
bool windowIsFree(const FASTA &X, const modelStruct &eModel, int seq, int mot, int pos);

// Puts motif mot's site of sequence seq at pos (the sequence had none): the
// record, the motif's counts and the presence counts.
void placeSiteAt(const FASTA &X, modelStruct &eModel, int seq, int mot, int pos,
                 const structForAllConstants &allCons);

// Takes motif mot's site out of sequence seq, if it has one, with every count.
void takeSiteOut(const FASTA &X, modelStruct &eModel, int seq, int mot,
                 const structForAllConstants &allCons);
