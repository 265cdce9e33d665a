// The motif table in full for the best run: every run directory keeps a
// motif table without the significance, the one costly column, and only the
// run a user reads first (bestSolution, or a part's best, which a merge
// makes bestSolution) gets it, computed once from its own report files.
#pragma once

#include <string>
#include <vector>

#include "common/settings.h"
#include "search/motif_statistics.h"
#include "search/seeded_search.h"
#include "sequence/fasta.h"

// The motifs pssm.txt reports, in its order: numbers, site counts, matrices
// and consensus strings as printed (the model's own, see reportedMotifs). An
// unreadable file gives none.
std::vector<ReportedMotif> readReportedMotifs(const std::string &pssmPath);

// The number of the reported motif (of `motifs`, the columns of info.txt in
// their order) of the seeded motif's width whose sites in info.txt hold half
// of the seeded motif's sites or more; 0 when none does (seededMotifNumber
// on the model the files were written from).
int seededMotifNumber(const std::string &infoPath, const std::vector<ReportedMotif> &motifs,
                      const seededMotif &seeded, bool bothStrands);

// Writes run directory D's motif table again, with the significance, from
// its pssm.txt and info.txt (which reported motifs the seeded motifs are);
// the motifs' searches are spread over `threads`.
void writeFullMotifTable(const std::string &D, const FASTA &X,
                         const structForAllConstants &allCons,
                         const std::vector<seededMotif> &seeded, int threads);

// Empties the significance columns of run directory D's motif table, when it
// has them: a part's best run carries them, and in a merged analysis only
// the best run of all keeps them, as in an analysis made whole.
void dropSignificance(const std::string &D);
