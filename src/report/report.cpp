// The run report printers. Each printer only reads the model and writes to the
// stream it is given; each line goes out in one call, so a line is never torn
// even on a stream shared with other threads.
#include "report/report.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <string>

#include "common/mathx.h"
#include "common/settings.h"
#include "model/consensus.h"

namespace {

void appendf(std::string &line, const char *format, ...) __attribute__((format(printf, 2, 3)));

void appendf(std::string &line, const char *format, ...) {
  char buffer[128];
  std::va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buffer) {
    line.append(buffer, n);
    return;
  }
  // Rare: a number too long for the buffer.
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  line.append(big.data(), n);
}

// A count in `format` ("%0.0f", "%0.1f"). Rounding drift can leave a
// count a hair below zero, which would print as "-0" or "-0.0": a count is
// never negative, so the sign goes and the digits stay.
void appendCount(std::string &line, const char *format, double count) {
  const size_t at = line.size();
  appendf(line, format, count);
  if (line.size() > at && line[at] == '-' &&
      line.find_first_not_of("0.", at + 1) == std::string::npos)
    line.erase(at, 1);
}

double sitesOf(const countStruct &motif, const structForAllConstants &allCons) {
  return motif.total - 4 * allCons.pseudo;
}

}  // namespace

void printv(const modelStruct &eModel, std::FILE *fp, const structForAllConstants &allCons) {
  int programs = 0;
  for (int j = 0; j < eModel.numOfRegProgs; j++)
    if (!isEmptyProgram(eModel, j, allCons)) programs++;
  int motifs = 0;
  std::string widths = "Motif widths: ";
  for (const countStruct &motif : eModel.motifs) {
    if (isEmptyMotif(motif, allCons)) continue;
    motifs++;
    appendf(widths, "%d ", motif.w);
  }
  widths.push_back('\n');

  std::fprintf(fp, "Number of sequences: %d\n", eModel.numOfSequences);
  std::fprintf(fp, "Number of programs: %d\n", programs);
  std::fprintf(fp, "Number of motifs: %d\n", motifs);
  std::fputs(widths.c_str(), fp);
  std::string line;
  for (int j = 0; j < eModel.numOfRegProgs; j++) {
    if (isEmptyProgram(eModel, j, allCons)) continue;
    line = "Program ";
    appendf(line, "%d: total ", j + 1);
    appendCount(line, "%0.0f", eModel.gammaCounts[j] - allCons.pseudoGamma);
    line.push_back('\n');
    std::fputs(line.c_str(), fp);
    for (int k = 0; k < eModel.numOfMotifs; k++) {
      const double VA = eModel.VAcounts[j][k], VP = eModel.VPcounts[j][k];
      if (!(std::fabs(VP - allCons.pseudoP) > kTolerance)) continue;
      line = " motif ";
      appendf(line, "#%d: ", k + 1);
      appendCount(line, "%0.0f", VP - allCons.pseudoP);
      line.append(" of ");
      appendCount(line, "%0.0f", VA + VP - allCons.pseudoP - allCons.pseudoA);
      appendf(line, " (%f posterior)\n", VP / (VA + VP));
      std::fputs(line.c_str(), fp);
    }
    std::fputs("\n", fp);
  }
}

void printMotif(const countStruct &motif, std::FILE *fp, const structForAllConstants &allCons) {
  for (int b = 0; b < 4; b++) {
    std::string row;
    appendf(row, "%c\t[ ", DNA(b));
    for (int j = 0; j < motif.w; j++) {
      appendCount(row, "%0.1f", motif.counts[b][j] - allCons.pseudo);
      row.push_back('\t');
    }
    row.append("]\n");
    std::fputs(row.c_str(), fp);
  }
}

void printAllMotifs(const modelStruct &eModel, std::FILE *fp,
                    const structForAllConstants &allCons) {
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    const countStruct &motif = eModel.motifs[k];
    if (isEmptyMotif(motif, allCons)) continue;
    std::fprintf(fp, "Motif #%d\n", k + 1);
    std::string line = "total sequences ";
    appendCount(line, "%0.0f", sitesOf(motif, allCons));
    line.push_back('\n');
    std::fputs(line.c_str(), fp);
    printMotif(motif, fp, allCons);
  }
}

void printAllConsensus(const modelStruct &eModel, std::FILE *fp,
                       const structForAllConstants &allCons) {
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    const countStruct &motif = eModel.motifs[k];
    if (isEmptyMotif(motif, allCons)) continue;
    std::string line;
    appendf(line, "Motif #%d; total sequences ", k + 1);
    appendCount(line, "%0.0f", sitesOf(motif, allCons));
    line.append("; ");
    line.append(consensus(motif)).append(" / ").append(reverseConsensus(motif)).append("\n");
    std::fputs(line.c_str(), fp);
  }
}

void printinfo(const FASTA &X, const modelStruct &eModel, std::FILE *fp,
               const structForAllConstants &allCons) {
  std::string line;
  for (int i = 0; i < eModel.numOfSequences; i++) {
    line.clear();
    appendf(line, "%d\t", i + 1);
    // As "%s" prints it, but with tabs as blanks: a tab in a header would
    // add a column to the table.
    const size_t headerAt = line.size();
    line.append(X.header[i].c_str());
    std::replace(line.begin() + static_cast<std::ptrdiff_t>(headerAt), line.end(), '\t', ' ');
    appendf(line, "\t%d\t", eModel.I[i] + 1);
    for (int k = 0; k < eModel.numOfMotifs; k++) {
      const countStruct &motif = eModel.motifs[k];
      if (isEmptyMotif(motif, allCons)) continue;
      const int z = eModel.z[i][k];
      if (z == -1)
        line.append("NA\t");
      else if (X.revFlag != 1 || z < X.length[i] / 2)
        appendf(line, "%d\t", z);
      else  // reverse strand: forward position of the leftmost base, marked by the sign
        appendf(line, "-%d\t", X.length[i] - z - motif.w);
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), fp);
  }
}
