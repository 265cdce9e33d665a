// The known-motif enrichment of an analysis, written as known_enrichment.tsv.
#pragma once

#include <string>

#include "search/known_enrichment.h"

// Writes dir/known_enrichment.tsv: a header row and one row per matrix, most
// enriched first.
void writeEnrichmentTable(const std::string &dir, const EnrichmentTable &table);
