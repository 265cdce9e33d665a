// The motif table of a run: for every motif its significance, informative
// core, similar motifs and best known match, written as motifs.tsv, its best
// known matches as known_matches.tsv, and the collections searched, as
// known_motifs.txt.
#pragma once

#include <string>

#include "search/motif_statistics.h"

// The expected number of motifs at least this strong among `tested` motifs
// of motif-free data, as a printable number ("3.2e-12", "0.41", "1e-400").
std::string formatExpected(double log10p, int tested);

// Writes dir/motifs.tsv (one row per motif of the table, in its order),
// dir/known_matches.tsv (the best kKnownMatches known matches of each motif,
// with the known matrices' frequencies) and dir/known_motifs.txt (the
// collections searched, one line each with its number of matrices).
void writeMotifTable(const std::string &dir, const MotifTable &table);
