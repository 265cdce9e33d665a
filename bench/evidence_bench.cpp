// The evidence over all positions of given answers on one input: a planted
// set's truth (its .truth.tsv) or a run directory's sites (info.txt with the
// widths of pssm.txt), each with its own programs and with all sequences in
// one program, so that truth, partial answers and junk can be ranked.
//   evidence_bench -f in.fa [cisprog options] ANSWER...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "driver/options.h"
#include "model/edits.h"
#include "sampler/free_windows.h"
#include "model/cleanup.h"
#include "model/model.h"
#include "sampler/evidence.h"
#include "sampler/exact_score.h"
#include "sequence/background.h"
#include "sequence/fasta.h"

namespace {

// Turns each answer into the same form, widths, programs and sites, and rebuilds it as a model by
// moves on a null model. The two readers differ only in file format, and modelOf replays their
// result twice, with and without the answer's programs. Rows are matched to sequences by position
// alone, so an answer must list the sequences in the order of the FASTA input.
struct answer {
  std::vector<int> widths;
  std::vector<int> programs;  // 0-based, per sequence
  // per sequence: (motif, forward start, reverse)
  std::vector<std::vector<std::tuple<int, int, bool>>> sites;
};

// Empty fields between tabs are kept, but a single closing tab adds none: "a", tab, "b", tab gives
// two fields.
std::vector<std::string> fields(const std::string &line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  std::string f;
  while (std::getline(in, f, '\t')) out.push_back(f);
  return out;
}

answer readTruth(const std::string &path) {
  answer a;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("#", 0) == 0) {
      std::stringstream words(line.substr(line.find(':') + 1));
      // The width is the length of the text after the word's colon: M1:CACGTG has 9 characters
      // with the colon at index 2, so 9 - 2 - 1 = 6.
      std::string w;
      while (words >> w) a.widths.push_back(static_cast<int>(w.size() - w.find(':') - 1));
      continue;
    }
    const std::vector<std::string> f = fields(line);
    a.programs.push_back(std::stoi(f[2]) - 1);
    a.sites.emplace_back();
    for (std::size_t t = 3; t < f.size(); t++) {
      int m = 0, pos = 0;
      char strand = '+';
      // Motifs are 1-based in the file, so 3:120:- becomes (2, 120, true); a field that doesn't
      // parse in full is skipped.
      if (std::sscanf(f[t].c_str(), "%d:%d:%c", &m, &pos, &strand) == 3)
        a.sites.back().emplace_back(m - 1, pos, strand == '-');
    }
  }
  return a;
}

answer readRun(const std::string &dir) {
  answer a;
  std::ifstream pssm(dir + "/pssm.txt");
  std::string line;
  while (std::getline(pssm, line))
    if (line.rfind("Motif widths:", 0) == 0) {
      std::stringstream words(line.substr(13));
      int w;
      while (words >> w) a.widths.push_back(w);
    }
  std::ifstream info(dir + "/info.txt");
  while (std::getline(info, line)) {
    std::vector<std::string> f = fields(line);
    // An empty last field would otherwise reach std::stoi below, which throws on empty text.
    if (!f.empty() && f.back().empty()) f.pop_back();
    a.programs.push_back(std::stoi(f[2]) - 1);
    a.sites.emplace_back();
    // The column gives the motif and the sign gives the strand. The sign is read from the text
    // because -0, a reverse site at position 0, loses it as an integer.
    for (std::size_t t = 3; t < f.size(); t++)
      if (f[t] != "NA")
        a.sites.back().emplace_back(static_cast<int>(t - 3), std::abs(std::stoi(f[t])),
                                    f[t][0] == '-');
  }
  return a;
}

modelStruct modelOf(const FASTA &X, const answer &a, bool ownPrograms,
                    const structForAllConstants &allCons) {
  modelStruct model = initializeNullModel(X, allCons);
  for (std::size_t k = 0; k < a.widths.size() && static_cast<int>(k) < model.numOfMotifs; k++)
    emptyMotif(X, model, static_cast<int>(k), a.widths[k], allCons);
  // The modulo keeps the program in range when the answer has more programs than the model:
  // program 4 of a model with 3 becomes 1.
  for (int i = 0; i < X.num && ownPrograms; i++)
    moveToProgram(X, model, i, a.programs[i] % model.numOfRegProgs, allCons);
  for (int i = 0; i < X.num; i++)
    for (const auto &[k, pos, reverse] : a.sites[i]) {
      const int w = a.widths[k];
      // With both strands stored, the length is 2L + 1 and the reverse complement of position t
      // lies at 2L - t. For L = 100, a width of 6 and forward start 10, the window starts at 201 -
      // 10 - 6 = 185.
      const int start = reverse && X.revFlag == 1 ? X.length[i] - pos - w : pos;
      // Sites of motifs beyond the model's number, or whose window isn't free, are left out, so
      // the model can hold fewer sites than the answer.
      if (k < model.numOfMotifs && windowIsFree(X, model, i, k, start))
        moveSite(X, model, i, k, start, allCons);
    }
  return model;
}

}  // namespace

int main(int argc, char **argv) {
  structForAllConstants allCons;
  setAllConst(allCons);
  std::string fastafile, prefix = "unused";
  std::vector<std::string> answers;
  // The answers follow the options; -o is not needed.
  std::vector<char *> args{argv[0]};
  for (int t = 1; t < argc; t++) {
    const std::string a = argv[t];
    // A run directory is recognised by its slash, so one in the current directory must be given as
    // ./run1; the value after -f stays an option.
    if (a.find(".truth.tsv") != std::string::npos || a.find('/') != std::string::npos) {
      if (t > 0 && std::string(argv[t - 1]) != "-f") {
        answers.push_back(a);
        continue;
      }
    }
    args.push_back(argv[t]);
  }
  args.push_back(const_cast<char *>("-o"));
  args.push_back(prefix.data());
  parseOpts(static_cast<int>(args.size()), args.data(), fastafile, prefix, allCons);
  initialChecks(allCons);
  FASTA X = readFASTA(fastafile, allCons);
  setBackTable(X, backgroundFor(X, allCons), allCons.maxw);
  for (const std::string &path : answers) {
    const answer a = path.find(".truth.tsv") != std::string::npos ? readTruth(path) : readRun(path);
    // A new workspace with the same seed for each answer keeps its figures independent of the
    // answers before it.
    runWorkspace run(1);
    const modelStruct own = modelOf(X, a, true, allCons), one = modelOf(X, a, false, allCons);
    const exactTables tables(X, allCons);
    std::printf("%-60s motifs %2zu  evidence %10.1f  (one program %10.1f)  exact score %10.1f "
                "(one program %10.1f)\n",
                path.c_str(), a.widths.size(), modelEvidence(X, own, allCons, run),
                modelEvidence(X, one, allCons, run), exactPosterior(X, own, allCons, tables),
                exactPosterior(X, one, allCons, tables));
  }
  return 0;
}
