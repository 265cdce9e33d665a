// The window products the moves keep for the sequence they are on: the
// background product of every window of one width, and the pair codes the
// vector path reads. Kept in the run's workspace and reused while the moves
// (or the evidence) stay on that sequence.
#pragma once

#include <cstdint>

#include "sampler/workspace.h"

// The background product of every usable window of width w in sequence seq
// (unusable windows hold 0). The moves of one sequence weigh every motif
// there, and motifs share few widths, so the products are kept per width
// while the moves stay on that sequence; on a sequence's first call, the
// widths the sequence before was asked for are made with w in one pass.
const double *windowBackgrounds(const FASTA &X, int seq, int w, runWorkspace &run);

// The pair codes of sequence seq, kept while the moves stay on it.
const std::uint64_t *pairCodes(const FASTA &X, int seq, runWorkspace &run);
