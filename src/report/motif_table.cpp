// The motif table's files: motifs.tsv and known_motifs.txt.
#include "report/motif_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/outfile.h"

namespace {

// Numbers 3 and 7 give "3,7"; the comma is added only once the text holds something, so an empty
// list gives an empty field.
std::string joinNumbers(const std::vector<int> &numbers) {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
  return text;
}

// A known matrix's base frequencies, column by column: "A,C,G,T A,C,G,T ...".
std::string frequencyText(const ColumnMatrix &counts) {
  std::string text;
  char value[32];
  for (const std::array<double, 4> &col : counts) {
    const double total = col[0] + col[1] + col[2] + col[3];
    if (!text.empty()) text += ' ';
    // Counts 6, 2, 1, 1 give "0.600,0.200,0.100,0.100". A column whose total is not above zero is
    // written as 0.25 for every base, which avoids a division by zero.
    for (int b = 0; b < 4; b++) {
      std::snprintf(value, sizeof value, "%s%.3f", b ? "," : "",
                    total > 0 ? std::max(0.0, col[b]) / total : 0.25);
      text += value;
    }
  }
  return text;
}

// known_matches.tsv: the best known matches of every motif, the best first,
// with the known matrix itself, so that the page can draw it beside the core.
void writeKnownMatches(const std::string &dir, const MotifTable &table) {
  const std::string path = dir + "/known_matches.tsv";
  std::FILE *out = openForWrite(path);
  std::fputs("motif\trank\tid\tname\tcollection\tevalue\tscore\toffset\tstrand\tfrequencies\n", out);
  for (std::size_t k = 0; k < table.motifs.size(); k++) {
    // The rank restarts for every motif, and a motif without matches gets no row.
    int rank = 0;
    for (const KnownMatch &match : table.rows[k].matches) {
      const MatrixLabel label = matrixLabel(*match.motif);
      // The collection is looked up from the matrix pointer, so the matches must point into this
      // table's collections; if none is found the path field stays empty and the columns keep
      // their places.
      const MotifCollection *db = collectionOf(table.collections, match.motif);
      std::fprintf(out, "%d\t%d\t%s\t%s\t%s\t%s\t%.3f\t%d\t%s\t%s\n", table.motifs[k].number,
                   ++rank, label.id.c_str(), label.name.c_str(),
                   db != nullptr ? db->path.c_str() : "", formatExpected(match.log10Evalue, 1).c_str(),
                   match.alignment.correlation, match.alignment.offset,
                   match.alignment.reverse ? "-" : "+", frequencyText(match.motif->counts).c_str());
    }
  }
  closeChecked(out, path);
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
    // With log10e = -400.3 the exponent is -401 and the mantissa 10^0.7, which prints as
    // "5.0e-401".
    std::snprintf(text, sizeof text, "%.1fe%.0f", std::pow(10.0, log10e - exponent), exponent);
  }
  return text;
}

// Row k of the statistics belongs to motif k, so both vectors must be in the same order and rows
// at least as long as motifs. Each file is closed before the next is opened.
void writeMotifTable(const std::string &dir, const MotifTable &table) {
  const std::vector<ReportedMotif> &motifs = table.motifs;
  const std::vector<MotifStatistics> &rows = table.rows;
  const std::string tsvPath = dir + "/motifs.tsv";
  std::FILE *tsv = openForWrite(tsvPath);
  std::fputs("motif\tsites\twidth\tconsensus\tcore_start\tcore_end\tcore_consensus\t"
             "information_bits\tsignificance\tsignificant\tsimilar_to\tbest_match\t"
             "match_score\tmatch_offset\tmatch_strand\tmatch_evalue\tlow_complexity\n",
             tsv);
  // Every motif of the table counts as tested: a chance of 1e-6 among 20 motifs is reported as
  // 2e-5.
  const int tested = static_cast<int>(motifs.size());
  for (std::size_t k = 0; k < motifs.size(); k++) {
    const ReportedMotif &m = motifs[k];
    const MotifStatistics &row = rows[k];
    // A table without its significance leaves both columns empty.
    std::string significance, significant;
    if (table.significance) {
      significance = formatExpected(row.significance.log10p, tested);
      significant = significantInTable(table, k) ? "yes" : "no";
    }
    std::string coreConsensus;
    // The core's bounds are zero-based and inclusive: first 2 and last 5 take four letters from
    // index 2, and are written as 3 and 6. The test keeps the substring inside the consensus; a
    // core reaching past its end leaves the field empty.
    if (row.core.last < static_cast<int>(m.consensus.size()))
      coreConsensus = m.consensus.substr(row.core.first, row.core.last - row.core.first + 1);
    std::string match, score, offset, strand, evalue;
    // The front match is the one ranked 1 in known_matches.tsv. Without matches these five strings
    // stay empty, but their tabs are still written, so the later columns do not shift.
    if (!row.matches.empty()) {
      const KnownMatch &best = row.matches.front();
      char buffer[32];
      match = best.motif->name;
      std::snprintf(buffer, sizeof buffer, "%.3f", best.alignment.correlation);
      score = buffer;
      offset = std::to_string(best.alignment.offset);
      strand = best.alignment.reverse ? "-" : "+";
      evalue = formatExpected(best.log10Evalue, 1);
    }
    // The fields must follow the order of the header row above.
    std::string line = std::to_string(m.number) + "\t" + std::to_string(m.sites) + "\t" +
                       std::to_string(m.counts.size()) + "\t" + m.consensus + "\t" +
                       std::to_string(row.core.first + 1) + "\t" +
                       std::to_string(row.core.last + 1) + "\t" + coreConsensus + "\t";
    char bits[32];
    std::snprintf(bits, sizeof bits, "%.2f", row.core.bits);
    line += std::string(bits) + "\t" + significance + "\t" + significant + "\t" +
            joinNumbers(row.similar) + "\t" + match + "\t" + score + "\t" + offset + "\t" +
            strand + "\t" + evalue + "\t" + (row.lowComplexity ? "yes" : "no") + "\n";
    std::fputs(line.c_str(), tsv);
  }
  closeChecked(tsv, tsvPath);

  writeKnownMatches(dir, table);

  const std::string dbPath = dir + "/known_motifs.txt";
  std::FILE *list = openForWrite(dbPath);
  // With no collections the file is still created, but empty.
  for (const MotifCollection &db : table.collections)
    std::fprintf(list, "%s\t%zu\n", db.path.c_str(), db.motifs.size());
  closeChecked(list, dbPath);
}
