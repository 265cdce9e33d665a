// The full motif table of the best run, from its report files.
#include "driver/best_table.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/outfile.h"
#include "driver/completion.h"
#include "report/motif_table.h"

namespace {

// The numbers of one pssm.txt matrix row "A\t[ 1.0\t2.0\t]".
std::vector<double> matrixRow(const std::string &line) {
  std::vector<double> values;
  std::size_t open = line.find('['), close = line.find(']');
  // A line without a proper bracket pair gives an empty row. The close < open test also keeps the
  // length passed to substr from wrapping round.
  if (open == std::string::npos || close == std::string::npos || close < open) return values;
  std::istringstream in(line.substr(open + 1, close - open - 1));
  double v;
  while (in >> v) values.push_back(v);
  return values;
}

// The tab-separated fields of a line, empty ones included.
std::vector<std::string> fields(const std::string &line) {
  std::vector<std::string> out;
  std::size_t from = 0;
  // "a<tab><tab>b" gives "a", "" and "b". What follows the last tab is added after the loop, so
  // even an empty line gives one empty field.
  for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
    out.push_back(line.substr(from, tab - from));
  out.push_back(line.substr(from));
  return out;
}

}  // namespace

std::vector<ReportedMotif> readReportedMotifs(const std::string &pssmPath) {
  std::vector<ReportedMotif> motifs;
  std::ifstream in(pssmPath);
  std::string line;
  // The motif whose block is being read, or null between blocks. It points into `motifs`, so a
  // push_back may invalidate it; the one below therefore sets it again at once.
  ReportedMotif *open = nullptr;
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    int number = 0, sites = 0;
    char cons[4096];
    // The one-line form, such as "Motif #3; total sequences 12; ACGT", only adds the consensus to
    // a motif already read under that number. The 4095 leaves room in cons for the terminating
    // null.
    if (std::sscanf(line.c_str(), "Motif #%d; total sequences %d; %4095s", &number, &sites,
                    cons) == 3) {
      for (ReportedMotif &m : motifs)
        if (m.number == number) m.consensus = cons;
      continue;
    }
    // The semicolon test keeps a one-line form that failed to parse above from opening a new
    // motif, since "Motif #%d" alone would match it too.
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
    // The letter only tells that this is a matrix row. Its base index is its place in the block,
    // so the rows must come in the order A, C, G, T.
    if (line.size() > 1 && std::string("ACGT").find(line[0]) != std::string::npos &&
        line[1] == '\t') {
      rows.push_back(matrixRow(line));
      if (rows.size() == 4) {
        // The first row sets the width. A shorter later row leaves zeros in its missing columns, a
        // longer one is cut, and negative entries are raised to 0.
        std::size_t w = rows[0].size();
        open->counts.assign(w, {0, 0, 0, 0});
        for (int b = 0; b < 4; b++)
          for (std::size_t j = 0; j < w && j < rows[b].size(); j++)
            open->counts[j][b] = std::max(0.0, rows[b][j]);
        // The block is complete, so further lines are ignored until the next motif heading.
        open = nullptr;
      }
    }
  }
  return motifs;
}

int seededMotifNumber(const std::string &infoPath, const std::vector<ReportedMotif> &motifs,
                      const seededMotif &seeded, bool bothStrands) {
  const std::vector<AlignedSite> &sites = seeded.alignment.sites;
  // Without this return, the half test below would read 0 >= 0 and accept the first motif of equal
  // width.
  if (sites.empty()) return 0;
  // info.txt: number, header, program, then each reported motif's site: its
  // forward start, "-" before it on the reverse strand, or NA.
  std::vector<std::vector<std::string>> table;
  std::ifstream in(infoPath);
  std::string line;
  while (std::getline(in, line)) table.push_back(fields(line));
  for (std::size_t r = 0; r < motifs.size(); r++) {
    if (static_cast<int>(motifs[r].counts.size()) != seeded.width) continue;
    int held = 0;
    for (const AlignedSite &site : sites) {
      const std::size_t column = 3 + r;
      // Line number site.seq of info.txt, counted from 0, belongs to that sequence. A site whose
      // line or column is absent is not held, but still counts in the total.
      if (site.seq >= static_cast<int>(table.size()) || table[site.seq].size() <= column) continue;
      // A reverse site at 120 is looked for as "-120" and a forward one as "120". With a single
      // strand the reverse flag is ignored.
      const std::string want = (site.reverse && bothStrands ? "-" : "") + std::to_string(site.pos);
      held += table[site.seq][column] == want;
    }
    // Doubling avoids rounding: of 5 sites 3 must be held (6 >= 5), of 4 sites 2 are enough. The
    // first motif to pass wins, even if a later one holds more.
    if (2 * held >= static_cast<int>(sites.size())) return motifs[r].number;
  }
  return 0;
}

void writeFullMotifTable(const std::string &D, const FASTA &X,
                         const structForAllConstants &allCons,
                         const std::vector<seededMotif> &seeded, int threads) {
  std::vector<ReportedMotif> motifs = readReportedMotifs(D + "/pssm.txt");
  // This list must be built before `motifs` is moved into assessMotifs below. A seeded motif that
  // matches no reported one stays in it with number 0.
  std::vector<SearchedMotif> searched;
  for (const seededMotif &motif : seeded)
    searched.push_back(
        {seededMotifNumber(D + "/info.txt", motifs, motif, X.revFlag == 1), motif.log10p});
  writeMotifTable(D, assessMotifs(X, std::move(motifs), allCons, NullSearch{},
                                  installedCollections(), threads, searched));
}

void dropSignificance(const std::string &D) {
  const std::string path = D + "/motifs.tsv";
  std::optional<std::string> text = readWholeFile(path);
  if (!text) return;
  std::istringstream in(*text);
  std::string line, kept;
  std::vector<std::size_t> columns;  // those to empty
  bool header = true, changed = false;
  while (std::getline(in, line)) {
    std::vector<std::string> row = fields(line);
    if (header) {
      // The columns are found by their header names, so their position is free; a table without
      // them is left as it is.
      for (std::size_t c = 0; c < row.size(); c++)
        if (row[c] == "significance" || row[c] == "significant") columns.push_back(c);
      header = false;
    } else {
      for (std::size_t c : columns)
        if (c < row.size() && !row[c].empty()) {
          // Only the text goes; the field and its tab stay, so later columns keep their places.
          row[c].clear();
          changed = true;
        }
    }
    for (std::size_t c = 0; c < row.size(); c++) kept += (c ? "\t" : "") + row[c];
    kept += "\n";
  }
  // The file is rewritten only when a value was really emptied, so a second call leaves it
  // untouched.
  if (!changed) return;
  std::FILE *fp = openForWrite(path);
  std::fputs(kept.c_str(), fp);
  closeChecked(fp, path);
}
