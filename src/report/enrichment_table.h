// The known-motif enrichment of an analysis, written as known_enrichment.tsv.
#pragma once

#include <string>

#include "search/known_enrichment.h"

// A known matrix's identifier and name, as its collection gives them in one
// line ("MA0004.1 Arnt"): the first word, and the rest (the identifier again
// when there is no rest).
struct MatrixLabel {
  std::string id, name;
};
MatrixLabel matrixLabel(const std::string &line);

// Writes dir/known_enrichment.tsv: a header row and one row per matrix, most
// enriched first.
void writeEnrichmentTable(const std::string &dir, const EnrichmentTable &table);
