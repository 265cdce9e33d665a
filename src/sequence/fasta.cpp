// The FASTA reader. The input, plain or gzip-compressed, a file or the
// standard input, is read once, each sequence growing to its own length;
// both strands are stored as forward, separator (code 4), reverse
// complement. A carriage return right before a line feed is part of the
// line end, so files with Windows line ends read like their Unix twins.
#include "sequence/fasta.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <zlib.h>

#include "common/fatal.h"
#include "common/settings.h"

namespace {

constexpr int kMaxHeader = 9999;
// Both strands take 2L + 1 positions, which must stay an int.
constexpr long kMaxForwardLength = (INT_MAX - 1) / 2;
// Above this share of sequence letters outside the nucleotide codes the
// input is taken for something other than DNA (protein, most often).
constexpr double kMaxForeignLetters = 0.10;

// The IUPAC nucleotide codes, either case.
bool isNucleotideCode(int c) {
  return c < 128 && std::strchr("ACGTURYSWKMBDHVNacgturyswkmbdhvn", c) != nullptr && c != '\0';
}

// The input as a stream of bytes. zlib passes plain data through
// unchanged and recognises gzip data by its magic bytes, whatever the name.
class Input {
 public:
  explicit Input(const std::string &filename) : name_(filename) {
    const bool standardInput = filename == kStandardInput;
    const int fd = standardInput ? dup(STDIN_FILENO) : ::open(filename.c_str(), O_RDONLY);
    if (fd < 0) stop(errno);
    gz_ = gzdopen(fd, "rb");
    if (gz_ == nullptr) {
      ::close(fd);
      stop(ENOMEM);
    }
    gzbuffer(gz_, 1 << 17);
  }
  Input(const Input &) = delete;
  Input &operator=(const Input &) = delete;
  // Closes on every way out, a fatal stop caught by a harness included.
  ~Input() { gzclose(gz_); }

  // The next byte, or EOF at the end; a read error stops the process.
  int get() {
    const int c = gzgetc(gz_);
    if (c < 0) checkRead();
    return c;
  }

  // Whether the next byte is c; consumes it only then.
  bool next(int c) {
    const int d = get();
    if (d == c) return true;
    if (d >= 0) gzungetc(d, gz_);
    return false;
  }

  // The rest of a header line without its line end; false when the input
  // ends right after the '>' or the line is longer than kMaxHeader.
  bool headerLine(std::string &text) {
    int c = get();
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
      if (c == '\r' && next('\n')) break;
      if (text.size() == kMaxHeader) return false;
      text.push_back(static_cast<char>(c));
      c = get();
    }
    return true;
  }

  [[noreturn]] void stop(int errnum) const {
    fileErrorWithReason(name_.c_str(), " is not readable", std::strerror(errnum));
  }

 private:
  // The end of the input must not hide a read error or a broken stream.
  void checkRead() {
    int code = Z_OK;
    const char *message = gzerror(gz_, &code);
    if (code == Z_OK) return;
    if (code == Z_ERRNO) stop(errno);
    // zlib names the stream "<fd:N>"; the file name is already in front.
    if (std::strncmp(message, "<fd:", 4) == 0) {
      if (const char *after = std::strstr(message, ": ")) message = after + 2;
    }
    fileErrorWithReason(name_.c_str(), " is not readable", message);
  }

  std::string name_;
  gzFile gz_ = nullptr;
};

}  // namespace

FASTA readFASTA(const std::string &filename, const structForAllConstants &allCons) {
  FASTA X;
  X.revFlag = allCons.rev;
  X.maxw = allCons.maxw;
  const char *name = filename.c_str();

  long nonACGT = 0;
  long letters = 0, foreignLetters = 0, sequenceText = 0;
  {
    Input in(filename);
    int c;
    while ((c = in.get()) != EOF) {
      if (c == '\n' || (c == '\r' && in.next('\n'))) continue;
      if (c == '>') {
        X.seq.emplace_back();
        X.header.emplace_back();
        if (!in.headerLine(X.header.back())) {
          if (X.header.back().size() == kMaxHeader)
            fatalMessage(stderr, "%s  has too long a header: record %zu is longer than %d characters.\n",
                         name, X.header.size(), kMaxHeader);
          fatalMessage(stderr, "%s  has too long a header: the input ends right after the '>' of record %zu.\n",
                       name, X.header.size());
        }
        continue;
      }
      // Text before the first header belongs to no record.
      if (X.seq.empty()) fileError(name, "has sequence text before its first header line");
      std::vector<unsigned char> &s = X.seq.back();
      if (static_cast<long>(s.size()) == kMaxForwardLength)
        fileError(name, "has a sequence too long to be stored");
      const unsigned char code = baseCode(c);
      s.push_back(code);
      sequenceText++;
      if (code == kCodeN) nonACGT++;
      if (std::isalpha(c)) {
        letters++;
        if (!isNucleotideCode(c)) foreignLetters++;
      }
    }
  }
  if (sequenceText == 0) fileError(name, "holds no sequence");
  if (static_cast<double>(foreignLetters) > kMaxForeignLetters * static_cast<double>(letters))
    fatalMessage(stderr,
                 "%s is not DNA: %ld of its %ld sequence letters are not nucleotide codes "
                 "(at most %.0f%% may be).\n",
                 name, foreignLetters, letters, 100 * kMaxForeignLetters);

  X.num = static_cast<int>(X.seq.size());
  int maxLength = 0;
  for (const auto &s : X.seq) maxLength = std::max(maxLength, static_cast<int>(s.size()));
  if (X.revFlag == 1) maxLength *= 2;
  std::fprintf(stderr, "Read %s: %d sequences, maximum sequence length %d\n", name, X.num,
               maxLength);
  if (nonACGT > 0) std::fprintf(stderr, "Found %ld non ACGT characters in %s\n", nonACGT, name);

  X.length.assign(X.num, 0);
  X.nonRepLength.assign(X.num, 0);
  X.noN.resize(X.num);
  for (int r = 0; r < X.num; r++) {
    std::vector<unsigned char> &s = X.seq[r];
    const int L = static_cast<int>(s.size());
    const int bases = static_cast<int>(std::count_if(s.begin(), s.end(),
                                                     [](unsigned char b) { return b != kCodeN; }));
    if (X.revFlag == 1) {
      s.resize(2 * static_cast<size_t>(L) + 1);
      s[L] = kCodeN;
      for (int t = 0; t < L; t++) s[2 * L - t] = s[t] == kCodeN ? kCodeN : 3 - s[t];
      X.length[r] = 2 * L + 1;
      X.nonRepLength[r] = 2 * bases + 1;
    } else {
      X.length[r] = L;
      X.nonRepLength[r] = bases;
    }
    // Held at its own length, not at the capacity growth left.
    s.shrink_to_fit();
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
