// The best solution's motif table: motifs.tsv.
#include "report/motif_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/outfile.h"

namespace {

struct MotifRow {
  MotifCore core;
  ColumnMatrix coreCounts;
  MotifSignificance significance;
  std::vector<int> similar;
  KnownMatch match;
};

// The numbers of one pssm.txt matrix row "A\t[ 1.0\t2.0\t]".
std::vector<double> matrixRow(const std::string &line) {
  std::vector<double> values;
  std::size_t open = line.find('['), close = line.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return values;
  std::istringstream in(line.substr(open + 1, close - open - 1));
  double v;
  while (in >> v) values.push_back(v);
  return values;
}

void computeRows(const std::vector<ReportedMotif> &motifs, std::vector<MotifRow> &rows,
                 const CodeSequences &seqs, const structForAllConstants &allCons,
                 const NullSearch &search, const std::vector<PreparedKnown> &known,
                 std::size_t first, std::size_t step) {
  for (std::size_t k = first; k < motifs.size(); k += step) {
    // Each motif has its own draws, so the table is the same on any number
    // of threads.
    const unsigned int start = static_cast<unsigned int>(allCons.seed) * 1000003u +
                               static_cast<unsigned int>(motifs[k].number);
    seedWord seeds(start);
    MotifRow &row = rows[k];
    row.significance = motifSignificance(seqs, allCons.rev == 1, motifs[k].counts,
                                         motifs[k].sites, search, seeds);
    row.core = informativeCore(motifs[k].counts);
    row.coreCounts = coreColumns(motifs[k].counts, row.core);
    // The match's random cores have draws of their own, apart from the
    // significance's, so that a change of either leaves the other alone.
    seedWord matchSeeds(start ^ 0x5bd1e995u);
    row.match = bestKnownMatch(row.coreCounts, known, kMatchShuffles, matchSeeds);
  }
}

std::string joinNumbers(const std::vector<int> &numbers) {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
  return text;
}

}  // namespace

std::vector<ReportedMotif> readReportedMotifs(const std::string &pssmPath) {
  std::vector<ReportedMotif> motifs;
  std::ifstream in(pssmPath);
  std::string line;
  ReportedMotif *open = nullptr;
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    int number = 0, sites = 0;
    char cons[4096];
    if (std::sscanf(line.c_str(), "Motif #%d; total sequences %d; %4095s", &number, &sites,
                    cons) == 3) {
      for (ReportedMotif &m : motifs)
        if (m.number == number) m.consensus = cons;
      continue;
    }
    if (line.find(';') == std::string::npos && std::sscanf(line.c_str(), "Motif #%d", &number) == 1) {
      motifs.push_back({number, 0, {}, ""});
      open = &motifs.back();
      rows.clear();
      continue;
    }
    if (open == nullptr) continue;
    if (std::sscanf(line.c_str(), "total sequences %d", &sites) == 1) {
      open->sites = sites;
      continue;
    }
    if (line.size() > 1 && std::string("ACGT").find(line[0]) != std::string::npos &&
        line[1] == '\t') {
      rows.push_back(matrixRow(line));
      if (rows.size() == 4) {
        std::size_t w = rows[0].size();
        open->counts.assign(w, {0, 0, 0, 0});
        for (int b = 0; b < 4; b++)
          for (std::size_t j = 0; j < w && j < rows[b].size(); j++)
            open->counts[j][b] = std::max(0.0, rows[b][j]);
        open = nullptr;
      }
    }
  }
  return motifs;
}

CodeSequences forwardSequences(const FASTA &X) {
  CodeSequences seqs(X.num);
  for (int i = 0; i < X.num; i++) {
    const int n = X.revFlag ? (X.length[i] - 1) / 2 : X.length[i];
    seqs[i].assign(X.seq[i].begin(), X.seq[i].begin() + n);
  }
  return seqs;
}

std::string formatExpected(double log10p, int tested) {
  const double log10e = log10p + std::log10(std::max(tested, 1));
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

void writeMotifTable(const std::string &dir, const FASTA &X, const structForAllConstants &allCons,
                     const NullSearch &search, int threads, const SearchedMotif &searched) {
  const std::vector<ReportedMotif> motifs = readReportedMotifs(dir + "/pssm.txt");
  const CodeSequences seqs = forwardSequences(X);
  std::vector<MotifRow> rows(motifs.size());
  const std::vector<MotifCollection> dbs = installedCollections();
  const std::vector<PreparedKnown> known = prepareKnown(dbs);

  const std::size_t workers =
      std::max<std::size_t>(1, std::min<std::size_t>(std::max(threads, 1), motifs.size()));
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < workers; t++)
    pool.emplace_back(computeRows, std::cref(motifs), std::ref(rows), std::cref(seqs),
                      std::cref(allCons), std::cref(search), std::cref(known), t, workers);
  computeRows(motifs, rows, seqs, allCons, search, known, 0, workers);
  for (std::thread &t : pool) t.join();
  for (std::size_t k = 0; k < motifs.size(); k++)
    if (motifs[k].number == searched.number) {
      double &log10p = rows[k].significance.log10p;
      log10p = std::max(log10p, searched.log10p);
    }

  for (std::size_t k = 0; k < motifs.size(); k++)
    for (std::size_t l = 0; l < motifs.size(); l++)
      if (k != l && similarCores(rows[k].coreCounts, rows[l].coreCounts))
        rows[k].similar.push_back(motifs[l].number);

  const std::string tsvPath = dir + "/motifs.tsv";
  std::FILE *tsv = openForWrite(tsvPath);
  std::fputs("motif\tsites\twidth\tconsensus\tcore_start\tcore_end\tcore_consensus\t"
             "information_bits\tsignificance\tsignificant\tsimilar_to\tbest_match\t"
             "match_score\tmatch_offset\tmatch_strand\tmatch_evalue\n",
             tsv);
  const int tested = static_cast<int>(motifs.size());
  for (std::size_t k = 0; k < motifs.size(); k++) {
    const ReportedMotif &m = motifs[k];
    const MotifRow &row = rows[k];
    const double log10e = row.significance.log10p + std::log10(std::max(tested, 1));
    const bool significant = log10e < std::log10(kSignificanceLevel);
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
    line += std::string(bits) + "\t" + formatExpected(row.significance.log10p, tested) + "\t" +
            (significant ? "yes" : "no") + "\t" + joinNumbers(row.similar) + "\t" + match +
            "\t" + score + "\t" + offset + "\t" + strand + "\t" + evalue + "\n";
    std::fputs(line.c_str(), tsv);
  }
  closeChecked(tsv, tsvPath);

  const std::string dbPath = dir + "/known_motifs.txt";
  std::FILE *list = openForWrite(dbPath);
  for (const MotifCollection &db : dbs)
    std::fprintf(list, "%s\t%zu\n", db.path.c_str(), db.motifs.size());
  closeChecked(list, dbPath);
}
