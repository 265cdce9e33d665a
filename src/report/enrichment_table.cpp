// known_enrichment.tsv: the known matrices by their enrichment in the input.
#include "report/enrichment_table.h"

#include <cmath>
#include <cstdio>

#include "common/outfile.h"
#include "report/motif_table.h"

// Turns the rows into tab-separated lines in the order the table holds them, so the rank is simply
// the position and any sorting must be done before the call. Rows refer to their matrix and
// collection by pointer, so both must still exist here.
void writeEnrichmentTable(const std::string &dir, const EnrichmentTable &table) {
  const std::string path = dir + "/known_enrichment.tsv";
  std::FILE *out = openForWrite(path);
  std::fputs("rank\tid\tname\tcollection\twidth\tthreshold\tinput_carriers\tinput_sequences\t"
             "shuffled_carriers\tshuffled_sequences\tp_value\tq_value\tevalue\tenriched\n",
             out);
  int rank = 0;
  for (const KnownEnrichment &e : table.rows) {
    const MatrixLabel label = matrixLabel(*e.motif);
    // Compared as logarithms, so a q-value too small for a double is still judged; a value equal
    // to the level gives "no".
    const bool enriched = e.log10q < std::log10(kEnrichedLevel);
    std::fprintf(out, "%d\t%s\t%s\t%s\t%zu\t%.2f\t%d\t%d\t%d\t%d\t%s\t%s\t%s\t%s\n", ++rank,
                 label.id.c_str(), label.name.c_str(), e.collection->path.c_str(),
                 e.motif->counts.size(), e.threshold, e.inputCarriers, e.inputSequences,
                 e.shuffledCarriers, e.shuffledSequences, formatExpected(e.log10p, 1).c_str(),
                 formatExpected(e.log10q, 1).c_str(), formatExpected(e.log10e, 1).c_str(),
                 enriched ? "yes" : "no");
  }
  closeChecked(out, path);
}
