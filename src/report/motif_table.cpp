// The motif table's files: motifs.tsv and known_motifs.txt.
#include "report/motif_table.h"

#include <cmath>
#include <cstdio>

#include "common/outfile.h"

namespace {

std::string joinNumbers(const std::vector<int> &numbers) {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
  return text;
}

}  // namespace

std::string formatExpected(double log10p, int tested) {
  const double log10e = log10Expected(log10p, tested);
  char text[64];
  if (log10e > -300) {
    std::snprintf(text, sizeof text, "%.2g", std::pow(10.0, log10e));
  } else {
    // Below what a double holds: mantissa and exponent apart.
    double exponent = std::floor(log10e);
    std::snprintf(text, sizeof text, "%.1fe%.0f", std::pow(10.0, log10e - exponent), exponent);
  }
  return text;
}

void writeMotifTable(const std::string &dir, const MotifTable &table) {
  const std::vector<ReportedMotif> &motifs = table.motifs;
  const std::vector<MotifStatistics> &rows = table.rows;
  const std::string tsvPath = dir + "/motifs.tsv";
  std::FILE *tsv = openForWrite(tsvPath);
  std::fputs("motif\tsites\twidth\tconsensus\tcore_start\tcore_end\tcore_consensus\t"
             "information_bits\tsignificance\tsignificant\tsimilar_to\tbest_match\t"
             "match_score\tmatch_offset\tmatch_strand\tmatch_evalue\n",
             tsv);
  const int tested = static_cast<int>(motifs.size());
  for (std::size_t k = 0; k < motifs.size(); k++) {
    const ReportedMotif &m = motifs[k];
    const MotifStatistics &row = rows[k];
    // A table without its significance leaves both columns empty.
    std::string significance, significant;
    if (table.significance) {
      significance = formatExpected(row.significance.log10p, tested);
      significant = isSignificant(row.significance.log10p, tested) ? "yes" : "no";
    }
    std::string coreConsensus;
    if (row.core.last < static_cast<int>(m.consensus.size()))
      coreConsensus = m.consensus.substr(row.core.first, row.core.last - row.core.first + 1);
    std::string match, score, offset, strand, evalue;
    if (row.match.motif != nullptr) {
      char buffer[32];
      match = row.match.motif->name;
      std::snprintf(buffer, sizeof buffer, "%.3f", row.match.alignment.correlation);
      score = buffer;
      offset = std::to_string(row.match.alignment.offset);
      strand = row.match.alignment.reverse ? "-" : "+";
      evalue = formatExpected(row.match.log10Evalue, 1);
    }
    std::string line = std::to_string(m.number) + "\t" + std::to_string(m.sites) + "\t" +
                       std::to_string(m.counts.size()) + "\t" + m.consensus + "\t" +
                       std::to_string(row.core.first + 1) + "\t" +
                       std::to_string(row.core.last + 1) + "\t" + coreConsensus + "\t";
    char bits[32];
    std::snprintf(bits, sizeof bits, "%.2f", row.core.bits);
    line += std::string(bits) + "\t" + significance + "\t" + significant + "\t" +
            joinNumbers(row.similar) + "\t" + match +
            "\t" + score + "\t" + offset + "\t" + strand + "\t" + evalue + "\n";
    std::fputs(line.c_str(), tsv);
  }
  closeChecked(tsv, tsvPath);

  const std::string dbPath = dir + "/known_motifs.txt";
  std::FILE *list = openForWrite(dbPath);
  for (const MotifCollection &db : table.collections)
    std::fprintf(list, "%s\t%zu\n", db.path.c_str(), db.motifs.size());
  closeChecked(list, dbPath);
}
