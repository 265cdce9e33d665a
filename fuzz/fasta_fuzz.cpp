// Fuzz target for the reader and the background: any byte sequence must give
// a consistent store or a fatal stop with its message, never a crash.
//
// The first byte chooses the settings (strand bit, background order 0..3,
// widest window 1..16) and whether the rest is written gzip-compressed (the
// top bit), so the reader's gzip path sees well-formed streams as well as
// the broken ones raw bytes give; the rest is the file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "common/fatal.h"
#include "common/settings.h"
#include "sequence/background.h"
#include "sequence/fasta.h"
#include "temp_input.h"

namespace {

struct Stopped {};

// A fatal stop is a correct answer to a bad file: leave by exception so the
// next input can run.
[[noreturn]] void throwStop(int) { throw Stopped{}; }

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void checkStore(const FASTA &X, const std::vector<std::vector<double>> &back, int maxw) {
  require(static_cast<int>(X.seq.size()) == X.num && static_cast<int>(X.header.size()) == X.num);
  for (int i = 0; i < X.num; i++) {
    const int n = X.length[i];
    const unsigned char *s = X.seq[i].data();
    require(n <= static_cast<int>(X.seq[i].size()));
    require(X.header[i].size() <= 9999);
    require(X.nonRepLength[i] <= n);
    int bases = 0;
    for (int j = 0; j < n; j++) {
      require(s[j] <= 4);
      bases += s[j] < 4;
      // noN: the run of codes other than 4 from here on, capped.
      require(X.noN[i][j] == (s[j] == 4 ? 0
                              : std::min((j + 1 < n && s[j + 1] != 4 ? X.noN[i][j + 1] : 0) + 1,
                                         kMaxUsableRun)));
      require((back[i][j] == -1) == (s[j] == 4));
      require(s[j] == 4 || (back[i][j] > 0 && back[i][j] <= 1));
    }
    if (X.revFlag == 1) {
      const int L = n / 2;
      require(n % 2 == 1 && s[L] == 4 && X.nonRepLength[i] == bases + 1);
      for (int t = 0; t < L; t++) require(s[2 * L - t] == (s[t] == 4 ? 4 : 3 - s[t]));
    } else {
      require(X.nonRepLength[i] == bases);
    }
    // Usable windows have a positive value (inputs are too short for a
    // product of at most 16 values to underflow), all others 0.
    for (int j = 0; j < n; j++)
      for (int w = 1; w <= maxw + 1; w++) {
        const double value = tableOfBackground(X, i, j, w);
        const bool usable = w <= maxw && j + w <= n && X.noN[i][j] >= w;
        require(usable ? value > 0 && value <= 1 : value == 0);
      }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setFatalHook(throwStop);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string &inputPath = tempInput();
  const unsigned control = size > 0 ? data[0] : 0;
  if (control & 0x80) {
    gzFile gz = gzopen(inputPath.c_str(), "wb");
    if (gz == nullptr) std::abort();
    if (size > 1) gzwrite(gz, data + 1, static_cast<unsigned>(size - 1));
    gzclose(gz);
  } else {
    std::FILE *fp = std::fopen(inputPath.c_str(), "w");
    if (fp == nullptr) std::abort();
    if (size > 1) std::fwrite(data + 1, 1, size - 1, fp);
    std::fclose(fp);
  }

  structForAllConstants allCons;
  setAllConst(allCons);
  allCons.rev = control & 1;
  allCons.backorder = (control >> 1) & 3;
  allCons.maxw = 1 + static_cast<int>((control >> 3) & 15);
  try {
    FASTA X = readFASTA(inputPath, allCons);
    std::vector<std::vector<double>> back = getBackground(X, allCons);
    setBackTable(X, back, allCons.maxw);
    checkStore(X, back, allCons.maxw);
  } catch (const Stopped &) {
  }
  return 0;
}
