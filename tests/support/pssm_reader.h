// Test support: a reader of the motifs that pssm.txt prints, the reference
// the motif table's motifs (taken from the model in memory) are held to.
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "search/motif_statistics.h"

namespace testsupport {

// The numbers of one pssm.txt matrix row "A\t[ 1.0\t2.0\t]".
inline std::vector<double> matrixRow(const std::string &line) {
  std::vector<double> values;
  std::size_t open = line.find('['), close = line.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return values;
  std::istringstream in(line.substr(open + 1, close - open - 1));
  double v;
  while (in >> v) values.push_back(v);
  return values;
}

// The motifs of a pssm.txt file, in its order; an unreadable file gives none.
inline std::vector<ReportedMotif> readReportedMotifs(const std::string &pssmPath) {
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

}  // namespace testsupport
