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
#include <string_view>
#include <unordered_map>
#include <unistd.h>
#include <zlib.h>

#include "common/fatal.h"
#include "common/settings.h"

namespace {

constexpr int kMaxHeader = 9999;
static_assert(kDefaultMaxw <= kMaxUsableRun, "usable runs are capped below the widest motif");
// Both strands take 2L + 1 positions, which must stay an int.
constexpr long kMaxForwardLength = (INT_MAX - 1) / 2;
// Above this share of sequence characters outside the nucleotide codes the
// input is taken for something other than DNA (protein, binary data, a table
// of numbers).
constexpr double kMaxForeign = 0.10;
// The share is also checked every this many sequence characters, so that a
// file of something else is refused at its start, not after it filled the
// memory (a gzip file of a gigabyte of zeros is a megabyte).
constexpr long kForeignCheckEvery = 1L << 20;

// The IUPAC nucleotide codes, either case, and the gap.
bool isNucleotideCode(int c) {
  return c != '\0' && c < 128 && std::strchr("ACGTURYSWKMBDHVNacgturyswkmbdhvn-", c) != nullptr;
}

// Characters that lay the sequence out rather than spell it.
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

// The counts the checks after reading need.
struct textCounts {
  long nonACGT = 0;     // stored as code 4
  long characters = 0;  // sequence characters other than blanks
  long foreign = 0;     // of these, not nucleotide codes
  long bases = 0;       // A, C, G, T
  long uracils = 0;     // U, u
  long long stored = 0; // forward positions of every record
};

[[noreturn]] void notDNA(const char *name, const textCounts &n, const char *first) {
  fatalMessage(stderr,
               "%s is not DNA: %ld of its %s%ld sequence characters are not nucleotide codes "
               "(at most %.0f%% may be).\n",
               name, n.foreign, first, n.characters, 100 * kMaxForeign);
}

bool tooForeign(const textCounts &n) {
  return static_cast<double>(n.foreign) > kMaxForeign * static_cast<double>(n.characters);
}

// A file with carriage returns alone as line ends reads as one long header.
bool carriageReturnLines(const FASTA &X) {
  return std::any_of(X.header.begin(), X.header.end(), [](const std::string &h) {
    return h.find('\r') != std::string::npos;
  });
}

[[noreturn]] void carriageReturnStop(const char *name) {
  fatalMessage(stderr,
               "%s has carriage returns alone as line ends; convert them to line feeds "
               "(tr '\\r' '\\n' < old.fa > new.fa).\n",
               name);
}

// The first word of a header: the name other tools know a record by.
std::string_view recordName(const std::string &header) {
  std::string_view h(header);
  return h.substr(0, h.find_first_of(" \t"));
}

// Tools that look records up by name take the first of several alike.
void warnOfRepeatedNames(const FASTA &X, const char *name) {
  std::unordered_map<std::string_view, int> first;
  first.reserve(X.header.size());
  long repeats = 0;
  int exampleFirst = -1, exampleAgain = -1;
  for (int i = 0; i < X.num; i++) {
    auto [at, fresh] = first.emplace(recordName(X.header[i]), i);
    if (fresh) continue;
    if (repeats++ == 0) {
      exampleFirst = at->second;
      exampleAgain = i;
    }
  }
  if (repeats > 0)
    std::fprintf(stderr,
                 "Warning: %s has %ld record%s whose name repeats an earlier one's (the first: "
                 "\"%.*s\", records %d and %d)\n",
                 name, repeats, repeats == 1 ? "" : "s", static_cast<int>(recordName(X.header[exampleAgain]).size()),
                 recordName(X.header[exampleAgain]).data(), exampleFirst + 1, exampleAgain + 1);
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
    fileErrorWithReason(name_.c_str(), "is not readable", std::strerror(errnum));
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
    fileErrorWithReason(name_.c_str(), "is not readable", message);
  }

  std::string name_;
  gzFile gz_ = nullptr;
};

}  // namespace

FASTA readFASTA(const std::string &filename, const structForAllConstants &allCons,
                const storeBound &bound) {
  FASTA X;
  X.revFlag = allCons.rev;
  X.maxw = allCons.maxw;
  const char *name = filename.c_str();

  textCounts n;
  {
    Input in(filename);
    int c;
    while ((c = in.get()) != EOF) {
      if (c == '\n' || (c == '\r' && in.next('\n'))) continue;
      if (c == '>') {
        X.seq.emplace_back();
        X.header.emplace_back();
        std::string &header = X.header.back();
        if (!in.headerLine(header)) {
          if (carriageReturnLines(X)) carriageReturnStop(name);
          if (header.size() == kMaxHeader)
            fatalMessage(stderr, "%s  has too long a header: record %zu is longer than %d characters.\n",
                         name, X.header.size(), kMaxHeader);
          fatalMessage(stderr, "%s  has too long a header: the input ends right after the '>' of record %zu.\n",
                       name, X.header.size());
        }
        // Every message and file names a record by its header as text.
        if (header.find('\0') != std::string::npos)
          fatalMessage(stderr, "%s has a NUL byte in the header of record %zu.\n", name,
                       X.header.size());
        continue;
      }
      // Text before the first header belongs to no record.
      if (X.seq.empty()) fileError(name, "has sequence text before its first header line");
      std::vector<unsigned char> &s = X.seq.back();
      if (static_cast<long>(s.size()) == kMaxForwardLength)
        fileError(name, "has a sequence too long to be stored");
      if (n.stored == bound.maxBases) bound.stop(name, n.stored);
      const unsigned char code = baseCode(c);
      s.push_back(code);
      n.stored++;
      if (code == kCodeN) n.nonACGT++;
      else n.bases++;
      if (c == 'U' || c == 'u') n.uracils++;
      if (isBlank(c)) continue;
      n.characters++;
      if (!isNucleotideCode(c)) n.foreign++;
      if (n.characters % kForeignCheckEvery == 0 && tooForeign(n)) notDNA(name, n, "first ");
    }
  }
  if (n.stored == 0) {
    if (carriageReturnLines(X)) carriageReturnStop(name);
    fileError(name, "holds no sequence");
  }
  if (tooForeign(n)) notDNA(name, n, "");
  if (n.bases == 0)
    fatalMessage(stderr, "%s holds no A, C, G or T: there is nothing to search%s.\n", name,
                 n.uracils > 0 ? " (for RNA, write T for U)" : "");

  X.num = static_cast<int>(X.seq.size());
  int maxLength = 0;
  for (const auto &s : X.seq) maxLength = std::max(maxLength, static_cast<int>(s.size()));
  if (X.revFlag == 1) maxLength *= 2;
  std::fprintf(stderr, "Read %s: %d sequences, maximum sequence length %d\n", name, X.num,
               maxLength);
  if (n.nonACGT > 0)
    std::fprintf(stderr, "Found %ld non ACGT characters in %s\n", n.nonACGT, name);
  if (n.uracils > 0)
    std::fprintf(stderr,
                 "Warning: %s holds %ld U, read as unknown positions; for RNA, write T for U\n",
                 name, n.uracils);
  warnOfRepeatedNames(X, name);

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

void storeBound::stop(const char *filename, long long bases) const {
  fatalMessage(stderr,
               "%s is too large: beyond %lld bases its sequences alone would need more than "
               "%s.\n",
               filename, bases, memory.c_str());
}

void setMaxSequenceWithoutN(FASTA &X, int seq) {
  const int n = X.length[seq];
  const unsigned char *s = X.seq[seq].data();
  usableRun *noN = X.noN[seq].data();
  // Scanning backwards gives each position the distance to the next code 4.
  int run = 0;
  for (int j = n - 1; j >= 0; j--) {
    run = s[j] == kCodeN ? 0 : std::min(run + 1, kMaxUsableRun);
    if (s[j] != kCodeN) noN[j] = static_cast<usableRun>(run);
  }
}
