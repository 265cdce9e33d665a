// Site placement tests: usable windows, overlaps on either strand, mirroring;
// and the background score of a placed window.
#pragma once

#include "model/model.h"

// 0: usable and free; 1: absent or unusable window; 2: meets another site
// (or, with both strands, another site's mirror).
int pieceContainsNorOverlaps(const FASTA &X, const modelStruct &eModel, int seq, int mot);

// Lists in overlaps[] (K entries, zeroed first) the motifs whose windows or
// mirrored windows meet motif mot's window; returns their number.
int pieceOverlapsWith(const FASTA &X, const modelStruct &eModel, int seq, int mot,
                      int *overlaps);

// length[seq] - pos.
int reverseLocation(const FASTA &X, int seq, int pos);

// The window table's value for motif mot's width at pos; a 0 there is a
// fatal stop.
double scorePieceByTable(const modelStruct &eModel, int mot, int seq, int pos,
                         const FASTA &X);

// Puts motif mot's site of sequence seq at pos into the sequence's record,
// the counterpart of clearSite: its start, its window background (and that
// term of totDenom) and its place in totMotifs. The motif's counts and the
// presence counts are the caller's.
void recordSite(const FASTA &X, modelStruct &eModel, int seq, int mot, int pos);
