// The best window of every sequence under a table of per-column log-odds, on
// either strand: the scan the realigning search repeats. Two paths give the
// same windows and the same bits: the scalar one, the reference, and one that
// scores eight windows to an AVX-512 register, each lane summing its columns
// in the same order, used where the processor has it (see common/simd.h).
#pragma once

#include <vector>

#include "search/alignment.h"
#include "search/motif_core.h"

// For every sequence with a window of table.size() known bases, its best
// window: the highest sum over the columns of table[j][base] (the reverse
// strand read as the complement, right to left), the first in position order
// on a tie, the forward strand before the reverse at one position.
std::vector<ScoredWindow> bestWindows(const CodeSequences &seqs, bool bothStrands,
                                      const ColumnMatrix &table);
std::vector<ScoredWindow> bestWindowsScalar(const CodeSequences &seqs, bool bothStrands,
                                            const ColumnMatrix &table);
std::vector<ScoredWindow> bestWindowsAvx512(const CodeSequences &seqs, bool bothStrands,
                                            const ColumnMatrix &table);
