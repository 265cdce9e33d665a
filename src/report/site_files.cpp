// The site files of a run: every site of a motif, one per line, as it reads on
// its own strand (sites_NN.txt) and reverse-complemented (revsites_NN.txt).
#include "report/site_files.h"

#include <cstdio>
#include <string>

#include "common/alphabet.h"
#include "common/outfile.h"
#include "common/settings.h"

namespace {

// Writes every present site to its motif's stream, each line in one call.
template <bool reverse>
void writeSites(const FASTA &X, const modelStruct &eModel, const std::vector<std::FILE *> &fp) {
  std::string line;
  for (int i = 0; i < eModel.numOfSequences; i++) {
    const unsigned char *codes = X.seq[i].data();
    for (int k = 0; k < eModel.numOfMotifs; k++) {
      const int s = eModel.z[i][k];
      if (s == -1 || static_cast<size_t>(k) >= fp.size() || fp[k] == nullptr) continue;
      const int w = eModel.motifs[k].w;
      line.clear();
      if (reverse)
        for (int t = s + w - 1; t >= s; t--) line.push_back(complementLetter(codes[t]));
      else
        for (int t = s; t < s + w; t++) line.push_back(DNA(codes[t]));
      line.push_back('\n');
      std::fwrite(line.data(), 1, line.size(), fp[k]);
    }
  }
}

// Creates one file per non-empty motif, fills it and closes it checked.
void writeOneSet(const std::string &dir, const char *stem, const FASTA &X,
                 const modelStruct &eModel, const structForAllConstants &allCons,
                 bool reverse) {
  std::vector<std::FILE *> fp(eModel.numOfMotifs, nullptr);
  std::vector<std::string> names(eModel.numOfMotifs);
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    if (isEmptyMotif(eModel.motifs[k], allCons)) continue;
    names[k] = siteFileName(dir, stem, k);
    fp[k] = openForWrite(names[k]);
  }
  if (reverse)
    printRevSites(X, eModel, fp);
  else
    printSites(X, eModel, fp);
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    closeChecked(fp[k], names[k]);
    fp[k] = nullptr;
  }
}

}  // namespace

void printSites(const FASTA &X, const modelStruct &eModel, const std::vector<std::FILE *> &fp) {
  writeSites<false>(X, eModel, fp);
}

void printRevSites(const FASTA &X, const modelStruct &eModel,
                   const std::vector<std::FILE *> &fp) {
  writeSites<true>(X, eModel, fp);
}

std::string siteFileName(const std::string &dir, const char *stem, int k) {
  // Two digits at least, so that the first nine sort before the tenth.
  char number[16];
  std::snprintf(number, sizeof number, k + 1 <= 9 ? "0%d" : "%d", k + 1);
  return dir + "/" + stem + "_" + number + ".txt";
}

void writeSiteFiles(const std::string &dir, const FASTA &X, const modelStruct &eModel,
                    const structForAllConstants &allCons) {
  writeOneSet(dir, "sites", X, eModel, allCons, false);
  writeOneSet(dir, "revsites", X, eModel, allCons, true);
}
