// Test support: settings with defaults, sequence stores built from text,
// temporary files and what a printer writes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/settings.h"
#include "sequence/background.h"
#include "sequence/fasta.h"

namespace testsupport {

inline structForAllConstants defaultSettings() {
  structForAllConstants allCons;
  setAllConst(allCons);
  allCons.basepath = ".";
  return allCons;
}

// The whole content of a file ("" when it cannot be read).
inline std::string readFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes `text` to a fresh temporary file and returns its path.
inline std::string writeTempFile(const std::string &text) {
  char path[] = "/tmp/cisprog_test_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) std::abort();
  FILE *fp = fdopen(fd, "w");
  std::fwrite(text.data(), 1, text.size(), fp);
  std::fclose(fp);
  return path;
}

// A store read from FASTA text, with its background and window table, as
// start-up builds it (and the log background sums of the fast weights).
inline FASTA storeFromText(const std::string &fastaText, const structForAllConstants &allCons) {
  std::string path = writeTempFile(fastaText);
  FASTA X = readFASTA(path, allCons);
  std::remove(path.c_str());
  setBackTable(X, getBackground(X, allCons), allCons.maxw);
  setLogBackSums(X);
  return X;
}

// A store of the given sequences (one record each, headers s1, s2, ...).
inline FASTA storeFromSequences(const std::vector<std::string> &seqs,
                                const structForAllConstants &allCons) {
  std::string text;
  for (size_t i = 0; i < seqs.size(); i++) {
    text.append(">s").append(std::to_string(i + 1)).append("\n");
    text.append(seqs[i]).append("\n");
  }
  return storeFromText(text, allCons);
}

// Random DNA of `length` bases; with nProbability > 0, N runs appear.
inline std::string randomDNA(std::mt19937 &rng, int length, double nProbability = 0) {
  static const char bases[] = "ACGT";
  std::string s;
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < length; i++) {
    if (nProbability > 0 && u(rng) < nProbability) {
      int run = 1 + static_cast<int>(rng() % 5);
      for (int t = 0; t < run && i < length; t++, i++) s.push_back('N');
      i--;
      continue;
    }
    s.push_back(bases[rng() % 4]);
  }
  return s;
}

// Everything `print` writes to a stream, as a string.
inline std::string captureStream(const std::function<void(std::FILE *)> &print) {
  char *buffer = nullptr;
  size_t size = 0;
  std::FILE *fp = open_memstream(&buffer, &size);
  print(fp);
  std::fclose(fp);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

}  // namespace testsupport
