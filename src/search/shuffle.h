// Dinucleotide shuffles: sequences of the same lengths and doublet counts
// that hold no motif, the null data the search's optima are measured in.
#pragma once

#include <vector>

#include "common/random.h"

// Shuffles each run of known bases in place, keeping its dinucleotide counts
// and its first and last base; unknown bases (codes above 3) stay where they
// are.
void dinucleotideShuffle(std::vector<unsigned char> &seq, seedWord &seeds);
