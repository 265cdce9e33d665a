// Site placement tests: usable windows, overlaps on either strand, mirroring;
// and the background score of a placed window.
#pragma once

#include "model/model.h"

// 0: usable and free; 1: absent or unusable window; 2: meets another site
// (or, with both strands, another site's mirror). Of motif mot's site in
// sequence seq as the model holds it.
int pieceContainsNorOverlaps(const FASTA &X, const modelStruct &eModel, int seq, int mot);

// The same for a window of motif mot at pos of width w in sequence seq,
// whatever the model holds for mot there: the test of a site before it is
// placed, moved or grown.
int placementAt(const FASTA &X, const modelStruct &eModel, int seq, int mot, int pos, int w);

// length[seq] - pos.
int reverseLocation(const FASTA &X, int seq, int pos);

// The window table's value for motif mot's width at pos; a 0 there is a
// fatal stop.
double scorePieceByTable(const modelStruct &eModel, int mot, int seq, int pos,
                         const FASTA &X);
