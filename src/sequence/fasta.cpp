// The FASTA reader. The file is read twice: once to count the records and
// their lengths, once to store the codes, so every array is allocated once at
// its final size. Both strands are stored as forward, separator (code 4),
// reverse complement.
#include "sequence/fasta.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "common/fatal.h"
#include "common/settings.h"

namespace {

constexpr int kMaxHeader = 9999;
// Both strands take 2L + 1 positions, which must stay an int.
constexpr long kMaxForwardLength = (INT_MAX - 1) / 2;

// Closes the file on every way out, a fatal stop caught by a harness included.
struct FileCloser {
  void operator()(std::FILE *fp) const { std::fclose(fp); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads the rest of a header line (its line end consumed, not stored).
// Returns false when the file ends right after the '>' or the line holds
// more than kMaxHeader characters.
bool readHeaderLine(std::FILE *fp, std::string *text) {
  int c = std::getc(fp);
  if (c == EOF) return false;
  int count = 0;
  while (c != EOF && c != '\n') {
    if (++count > kMaxHeader) return false;
    if (text != nullptr) text->push_back(static_cast<char>(c));
    c = std::getc(fp);
  }
  return true;
}

// A read error must not pass for the end of the file.
void checkRead(std::FILE *fp, const std::string &filename) {
  if (std::ferror(fp)) fileError(filename.c_str(), " is not readable");
}

// Counting pass: the number of records and the characters of each.
std::vector<int> countRecords(std::FILE *fp, const std::string &filename) {
  std::vector<int> lengths;
  int c;
  while ((c = std::getc(fp)) != EOF) {
    if (c == '>') {
      if (!readHeaderLine(fp, nullptr)) {
        checkRead(fp, filename);
        fileError(filename.c_str(), " has too long a header");
      }
      lengths.push_back(0);
    } else if (c != '\n') {
      // Text before the first header belongs to no record.
      if (lengths.empty())
        fileError(filename.c_str(), "has sequence text before its first header line");
      if (lengths.back() == kMaxForwardLength)
        fileError(filename.c_str(), "has a sequence too long to be stored");
      lengths.back()++;
    }
  }
  checkRead(fp, filename);
  return lengths;
}

[[noreturn]] void changedWhileRead(const std::string &filename) {
  fileError(filename.c_str(), "changed while it was being read");
}

}  // namespace

FASTA readFASTA(const std::string &filename, const structForAllConstants &allCons) {
  File file(std::fopen(filename.c_str(), "r"));
  if (file == nullptr) fileError(filename.c_str(), " is not readable");
  std::FILE *fp = file.get();

  FASTA X;
  X.revFlag = allCons.rev;
  X.maxw = allCons.maxw;
  const std::vector<int> forward = countRecords(fp, filename);
  X.num = static_cast<int>(forward.size());
  int maxLength = 0;
  for (int L : forward) maxLength = std::max(maxLength, L);
  if (X.revFlag == 1) maxLength *= 2;
  std::fprintf(stderr, "Read %s: %d sequences, maximum sequence length %d\n", filename.c_str(),
               X.num, maxLength);

  // Each sequence and header is held at its own length.
  X.length.assign(X.num, 0);
  X.nonRepLength.assign(X.num, 0);
  X.seq.resize(X.num);
  X.header.resize(X.num);
  for (int i = 0; i < X.num; i++)
    X.seq[i].resize(X.revFlag == 1 ? 2 * static_cast<size_t>(forward[i]) + 1 : forward[i]);

  std::rewind(fp);
  long nonACGT = 0;
  int i = -1;
  int c;
  while ((c = std::getc(fp)) != EOF) {
    if (c == '\n') continue;
    if (c == '>') {
      if (++i >= X.num) changedWhileRead(filename);
      if (!readHeaderLine(fp, &X.header[i])) {
        checkRead(fp, filename);
        fileError(filename.c_str(), " has too long a header");
      }
      continue;
    }
    // The counting pass fixed where every character goes; a file that grew
    // in between must not write past it.
    if (i < 0 || X.length[i] >= forward[i]) changedWhileRead(filename);
    unsigned char code = baseCode(c);
    X.seq[i][X.length[i]++] = code;
    if (code == kCodeN)
      nonACGT++;
    else
      X.nonRepLength[i]++;
  }
  checkRead(fp, filename);
  if (i != X.num - 1) changedWhileRead(filename);
  if (nonACGT > 0)
    std::fprintf(stderr, "Found %ld non ACGT characters in %s\n", nonACGT, filename.c_str());
  file.reset();

  X.noN.resize(X.num);
  for (int r = 0; r < X.num; r++) {
    if (X.revFlag == 1) {
      const int L = X.length[r];
      std::vector<unsigned char> &s = X.seq[r];
      s[L] = kCodeN;
      for (int t = 0; t < L; t++) s[2 * L - t] = s[t] == kCodeN ? kCodeN : 3 - s[t];
      X.length[r] = 2 * L + 1;
      X.nonRepLength[r] = 2 * X.nonRepLength[r] + 1;
    }
    X.noN[r].assign(X.length[r], 0);
    setMaxSequenceWithoutN(X, r);
  }
  return X;
}

void setMaxSequenceWithoutN(FASTA &X, int seq) {
  const int n = X.length[seq];
  const unsigned char *s = X.seq[seq].data();
  int *noN = X.noN[seq].data();
  // Scanning backwards gives each position the distance to the next code 4.
  int run = 0;
  for (int j = n - 1; j >= 0; j--) {
    run = s[j] == kCodeN ? 0 : run + 1;
    if (s[j] != kCodeN) noN[j] = run;
  }
}
