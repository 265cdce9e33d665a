// The reader: record boundaries, codes, both-strand layout, noN, messages,
// and the stops on malformed files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <zlib.h>

#include "sequence/fasta.h"
#include "test_store.h"

namespace {

using testsupport::defaultSettings;
using testsupport::writeTempFile;

// Takes only the first length[i] entries of the row, so anything stored beyond the record's length
// stays out of the comparisons.
std::vector<int> codesOf(const FASTA &X, int i) {
  return std::vector<int>(X.seq[i].begin(), X.seq[i].begin() + X.length[i]);
}

// Reads `text` with the given strand setting; returns the store and what
// the reader wrote to the error stream (the file name replaced by "F").
FASTA readText(const std::string &text, int rev, std::string *messages = nullptr) {
  auto allCons = defaultSettings();
  allCons.rev = rev;
  std::string path = writeTempFile(text);
  // The capture has to start before the read and be collected straight after it, because gtest
  // holds one stderr capture at a time. This helper suits only input the reader accepts: a
  // malformed file would exit the whole test program here, which is why the stop tests call
  // readFASTA inside EXPECT_EXIT.
  testing::internal::CaptureStderr();
  FASTA X = readFASTA(path, allCons);
  std::string err = testing::internal::GetCapturedStderr();
  // The file is gone before the caller sees the store, so the checks work on what was read into
  // memory.
  std::remove(path.c_str());
  // Replaces every occurrence, since one read can write several lines that each name the file.
  // Expected messages can then be fixed strings although the path is temporary.
  for (size_t at; (at = err.find(path)) != std::string::npos;) err.replace(at, path.size(), "F");
  if (messages != nullptr) *messages = err;
  return X;
}

TEST(FastaReader, WorkedExampleBothStrands) {
  std::string messages;
  // With L = 4 the forward codes 0 1 2 4 fill positions 0 to 3, a separator 4 stands at position
  // L, and the reverse complement NCGT follows as 4 1 2 3, giving 2L + 1 = 9 entries. The message
  // counts differently: its maximum length 8 leaves the separator out, and the N is counted once,
  // not once per strand.
  FASTA X = readText(">s\nACGN\n", 1, &messages);
  ASSERT_EQ(X.num, 1);
  EXPECT_EQ(X.revFlag, 1);
  EXPECT_EQ(codesOf(X, 0), (std::vector<int>{0, 1, 2, 4, 4, 4, 1, 2, 3}));
  EXPECT_EQ(X.length[0], 9);
  EXPECT_EQ(X.length[0] / 2, 4);  // the separator's position
  // The 9 entries less the N on each strand; the separator, though also code 4, is not subtracted.
  EXPECT_EQ(X.nonRepLength[0], 7);
  // Each entry is the number of known bases from that position up to the next code 4, so ACG gives
  // 3 2 1 and both an N and the separator give 0.
  EXPECT_EQ(X.noN[0], (std::vector<usableRun>{3, 2, 1, 0, 0, 0, 3, 2, 1}));
  EXPECT_EQ(messages,
            "Read F: 1 sequences, maximum sequence length 8\n"
            "Found 1 non ACGT characters in F\n");
}

TEST(FastaReader, MirroredCodeFourAndRunsStopAtSeparator) {
  // Forward A N C G T: the N at t = 1 is mirrored at 2L - t = 9.
  FASTA X = readText(">s\nANCGT\n>t\nGG\n", 1);
  // Here L = 5, so the separator is at position 5. A known base c is mirrored as 3 - c, while 4
  // stays 4.
  EXPECT_EQ(codesOf(X, 0), (std::vector<int>{0, 4, 1, 2, 3, 4, 0, 1, 2, 4, 3}));
  // The forward run CGT counts 3 2 1 and ends at the separator, so no run joins the two strands.
  EXPECT_EQ(X.noN[0], (std::vector<usableRun>{1, 0, 3, 2, 1, 0, 3, 2, 1, 0, 1}));
  EXPECT_EQ(codesOf(X, 1), (std::vector<int>{2, 2, 4, 1, 1}));
  // The second record's runs start afresh: GG gives 2 1, the separator 0, and its complement CC 2
  // 1.
  EXPECT_EQ(X.noN[1], (std::vector<usableRun>{2, 1, 0, 2, 1}));
  EXPECT_EQ(X.nonRepLength[1], 5);
}

struct RecordCase {
  // Becomes the suffix of the gtest test name, so it must be unique within the table and made of
  // letters and digits.
  const char *name;
  std::string text;
  int rev;
  std::vector<std::string> headers;
  // One row per record, in file order and parallel to headers and nonRep. With rev = 1 a row also
  // holds the separator and the mirrored strand.
  std::vector<std::vector<int>> codes;
  // Expected nonRepLength: the entries that are not unknown positions. With both strands the
  // separator counts too, so an empty record has 0 forward only but 1 with both strands.
  std::vector<int> nonRep;
  std::string messages;  // file name shown as F
};

class FastaRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(FastaRecords, StoresRecordsAsWritten) {
  const RecordCase &c = GetParam();
  std::string messages;
  FASTA X = readText(c.text, c.rev, &messages);
  // An assertion rather than an expectation, because the loop indexes the expected vectors by
  // X.num and would run past their ends if the reader found more records.
  ASSERT_EQ(X.num, static_cast<int>(c.headers.size()));
  for (int i = 0; i < X.num; i++) {
    // Adds the record index to any failure message from this pass of the loop.
    SCOPED_TRACE(i);
    EXPECT_EQ(X.header[i], c.headers[i]);
    EXPECT_EQ(codesOf(X, i), c.codes[i]);
    EXPECT_EQ(X.nonRepLength[i], c.nonRep[i]);
    EXPECT_LE(X.nonRepLength[i], X.length[i]);
  }
  EXPECT_EQ(messages, c.messages);
}

// The longest header accepted, not counting the '>'. FastaStops holds the other side of the limit,
// where 10000 characters are refused.
const std::string kLongHeader(9999, 'h');

// Several rows sit close to the 10% limit on foreign characters. OneForeignLetterInTen has 11
// characters of which only E is foreign, about 9%, yet 7 are reported as non ACGT because R, Y, K,
// M, B and the dash are also stored as 4. In BinaryBytes the NUL is 1 of 11 once the tab is left
// out; counting the tab as foreign would make it 2 of 12 and refuse the file. The explicit length
// 18 there keeps the text from ending at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, FastaRecords,
    testing::Values(
        RecordCase{"NoFinalLineEnd", ">a\nACG", 0, {"a"}, {{0, 1, 2}}, {3},
                   "Read F: 1 sequences, maximum sequence length 3\n"},
        RecordCase{"LowerCase", ">a\nacgt\n", 0, {"a"}, {{0, 1, 2, 3}}, {4},
                   "Read F: 1 sequences, maximum sequence length 4\n"},
        RecordCase{"LastLineIsHeader", ">a\nAC\n>b", 0, {"a", "b"}, {{0, 1}, {}}, {2, 0},
                   "Read F: 2 sequences, maximum sequence length 2\n"},
        RecordCase{"LastLineIsHeaderBothStrands", ">a\nAC\n>b\n", 1, {"a", "b"},
                   {{0, 1, 4, 2, 3}, {4}}, {5, 1},
                   "Read F: 2 sequences, maximum sequence length 4\n"},
        RecordCase{"BareHeaderAndTwoInARow", ">\n>x y\nT\n", 0, {"", "x y"}, {{}, {3}}, {0, 1},
                   "Read F: 2 sequences, maximum sequence length 1\n"},
        RecordCase{"HeaderInsideSequenceLine", ">a\nACG>x\nTT\n", 0, {"a", "x"},
                   {{0, 1, 2}, {3, 3}}, {3, 2},
                   "Read F: 2 sequences, maximum sequence length 3\n"},
        // CR LF ends a line; any other carriage return is a character.
        RecordCase{"CarriageReturns", ">h\rx\r\nA\rC\r\n\r\nGT\r", 0, {"h\rx"},
                   {{0, 4, 1, 2, 3, 4}}, {4},
                   "Read F: 1 sequences, maximum sequence length 6\n"
                   "Found 2 non ACGT characters in F\n"},
        RecordCase{"LongestHeaderBeforeCrLf", ">" + std::string(9999, 'h') + "\r\nA\r\n", 0,
                   {std::string(9999, 'h')}, {{0}}, {1},
                   "Read F: 1 sequences, maximum sequence length 1\n"},
        // One letter in ten outside the nucleotide codes is still DNA.
        RecordCase{"OneForeignLetterInTen", ">a\nACGTRYKMB-E\n", 0, {"a"},
                   {{0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4}}, {4},
                   "Read F: 1 sequences, maximum sequence length 11\n"
                   "Found 7 non ACGT characters in F\n"},
        RecordCase{"OnlyNsForwardOnly", ">n\nNNnn-\n>b\nA\n", 0, {"n", "b"},
                   {{4, 4, 4, 4, 4}, {0}}, {0, 1},
                   "Read F: 2 sequences, maximum sequence length 5\n"
                   "Found 5 non ACGT characters in F\n"},
        // A byte outside the nucleotide codes counts against the share,
        // blanks do not; a header keeps its bytes.
        RecordCase{"BinaryBytes", std::string(">b\x01\xff\nACGTA\0\tCGTAC\n", 18), 0,
                   {"b\x01\xff"}, {{0, 1, 2, 3, 0, 4, 4, 1, 2, 3, 0, 1}}, {10},
                   "Read F: 1 sequences, maximum sequence length 12\n"
                   "Found 2 non ACGT characters in F\n"},
        // Records named alike, by the first word of their headers, are
        // noted; U is read as an unknown position, with a hint.
        RecordCase{"RepeatedNamesAndUracil", ">x one\nACGU\n>y\nA\n>x two\nC\n", 0,
                   {"x one", "y", "x two"}, {{0, 1, 2, 4}, {0}, {1}}, {3, 1, 1},
                   "Read F: 3 sequences, maximum sequence length 4\n"
                   "Found 1 non ACGT characters in F\n"
                   "Warning: F holds 1 U, read as unknown positions; for RNA, write T for U\n"
                   "Warning: F has 1 record whose name repeats an earlier one's (the first: "
                   "\"x\", records 1 and 3)\n"},
        RecordCase{"LongestHeaderKeptWhole", ">" + kLongHeader + "\nA\n", 0, {kLongHeader}, {{0}},
                   {1}, "Read F: 1 sequences, maximum sequence length 1\n"}),
    [](const testing::TestParamInfo<RecordCase> &info) { return std::string(info.param.name); });

// Each malformed file stops with status 1 and a message naming the file.
struct StopCase {
  const char *name;
  std::string text;
  // A regular expression, not plain text, so literal dots and parentheses are escaped.
  std::string message;  // after the file name
};

class FastaStops : public testing::TestWithParam<StopCase> {};

TEST_P(FastaStops, EndsWithMessage) {
  const StopCase &c = GetParam();
  auto allCons = defaultSettings();
  std::string path = writeTempFile(c.text);
  // EXPECT_EXIT runs the reader in a child process, so its exit does not end the test, and the
  // file must stay in place until the statement is done. The anchors require the message to be all
  // that the child writes to stderr.
  EXPECT_EXIT(readFASTA(path, allCons), testing::ExitedWithCode(1), "^" + path + c.message + "$");
  std::remove(path.c_str());
}

// The foreign share is taken over the whole file: in Protein, E, E, P, Q and P are 5 of the 14
// characters of both records together, as M, S, D and V are nucleotide codes. NoBase and Rna pass
// that check and stop only because no A, C, G or T was found. LongCarriageReturnLines has a header
// line beyond 9999 characters, yet must get the carriage return message rather than the one about
// length.
INSTANTIATE_TEST_SUITE_P(
    Cases, FastaStops,
    testing::Values(StopCase{"GreaterThanAtEnd", ">a\nAC\n>",
                             "  has too long a header: the input ends right after the '>' of "
                             "record 2\\.\n"},
                    StopCase{"HeaderOf10000", ">a\nA\n>" + std::string(10000, 'h') + "\nA\n",
                             "  has too long a header: record 2 is longer than 9999 "
                             "characters\\.\n"},
                    StopCase{"EmptyFile", "", " holds no sequence\\.\n"},
                    StopCase{"HeadersOnly", ">a\r\n\n>b\n", " holds no sequence\\.\n"},
                    StopCase{"Protein", ">p\nMEEPQSDPSV\n>q\nACGT\n",
                             " is not DNA: 5 of its 14 sequence characters are not nucleotide "
                             "codes \\(at most 10% may be\\)\\.\n"},
                    StopCase{"Digits", ">p\n0123456789ACGTACGT\n",
                             " is not DNA: 10 of its 18 sequence characters are not nucleotide "
                             "codes \\(at most 10% may be\\)\\.\n"},
                    StopCase{"NoBase", ">n\nNNNN\n>m\n-n\n",
                             " holds no A, C, G or T: there is nothing to search\\.\n"},
                    StopCase{"Rna", ">r\nUUUU\n",
                             " holds no A, C, G or T: there is nothing to search \\(for RNA, "
                             "write T for U\\)\\.\n"},
                    StopCase{"NulInHeader", std::string(">a\0b\nACGT\n", 10),
                             " has a NUL byte in the header of record 1\\.\n"},
                    // Carriage returns alone make the file one long header
                    // line, short or long.
                    StopCase{"CarriageReturnLines", ">a\rACGT\r>b\rACGT\r",
                             " has carriage returns alone as line ends; convert them to line "
                             "feeds \\(tr '\\\\r' '\\\\n' < old\\.fa > new\\.fa\\)\\.\n"},
                    StopCase{"LongCarriageReturnLines",
                             ">a\r" + std::string(6000, 'A') + "\r>b\r" + std::string(6000, 'C'),
                             " has carriage returns alone as line ends; convert them to line "
                             "feeds \\(tr '\\\\r' '\\\\n' < old\\.fa > new\\.fa\\)\\.\n"},
                    StopCase{"TextBeforeHeader", "ACGT\n>a\nAC\n",
                             " has sequence text before its first header line\\.\n"},
                    StopCase{"CarriageReturnBeforeHeader", "\r>a\nAC\n",
                             " has sequence text before its first header line\\.\n"}),
    [](const testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

// Both messages end with the system's own error text, so the test relies on a POSIX platform where
// /tmp is a directory.
TEST(FastaReader, UnreadableInputs) {
  auto allCons = defaultSettings();
  EXPECT_EXIT(readFASTA("/nonexistent/x.fa", allCons), testing::ExitedWithCode(1),
              "^/nonexistent/x\\.fa is not readable: No such file or directory\\.\n$");
  // A directory opens but cannot be read: not an empty file.
  EXPECT_EXIT(readFASTA("/tmp", allCons), testing::ExitedWithCode(1),
              "^/tmp is not readable: Is a directory\\.\n$");
}

// Returns the compressed bytes rather than a path, so that callers can join several members or cut
// one short before writing the file to be read.
std::string gzipped(const std::string &text) {
  std::string path = writeTempFile("");
  gzFile gz = gzopen(path.c_str(), "wb");
  gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
  // Closing flushes the remaining data and writes the gzip trailer, so it must come before the
  // file is read back.
  gzclose(gz);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

TEST(FastaReader, GzipReadsAsThePlainText) {
  // The split after 9 bytes falls inside the first sequence line: one member ends with ACG and the
  // next begins with N. The reader therefore has to carry a record across the member boundary. The
  // text also mixes both kinds of line end and has none at its end.
  const std::string text = ">a b\r\nACGN\r\nT\n>c\nGG";
  std::string plainMessages, gzipMessages;
  FASTA plain = readText(text, 1, &plainMessages);
  // Two members, as concatenated gzip files are.
  FASTA packed = readText(gzipped(text.substr(0, 9)) + gzipped(text.substr(9)), 1, &gzipMessages);
  ASSERT_EQ(packed.num, plain.num);
  for (int i = 0; i < plain.num; i++) {
    EXPECT_EQ(packed.header[i], plain.header[i]);
    EXPECT_EQ(codesOf(packed, i), codesOf(plain, i));
  }
  // The messages can be compared directly because readText has replaced both temporary paths by F.
  EXPECT_EQ(gzipMessages, plainMessages);
}

TEST(FastaReader, BrokenGzipIsNotReadable) {
  auto allCons = defaultSettings();
  const std::string bytes = gzipped(">a\nACGTACGTACGTACGTACGT\n");
  // A gzip trailer is 8 bytes long, so cutting 12 also removes the end of the compressed data.
  std::string path = writeTempFile(bytes.substr(0, bytes.size() - 12));
  EXPECT_EXIT(readFASTA(path, allCons), testing::ExitedWithCode(1),
              "^" + path + " is not readable: unexpected end of file\\.\n$");
  std::remove(path.c_str());
}

TEST(FastaReader, LeadingLineEndsAreSkipped) {
  // Empty lines inside a record are skipped as well, so A and C become neighbours.
  FASTA X = readText("\n\n>a\n\nA\n\nC\n", 0);
  ASSERT_EQ(X.num, 1);
  EXPECT_EQ(codesOf(X, 0), (std::vector<int>{0, 1}));
}

}  // namespace

namespace {

// A file of something else is refused at its start: the share of foreign
// bytes is checked every megabyte, so a compressed gigabyte of zeros never
// fills the memory. The bound on the stored bases stops a larger input
// with the memory it would need.
TEST(FastaReader, RefusesEarlyAndAtTheBound) {
  auto allCons = defaultSettings();
  // Three megabytes of zeros, while the expected message counts only the first 1048576 characters:
  // the reader must stop at its first check, not at the end of the input.
  std::string zeros = ">x\n" + std::string(3 << 20, '\0');
  std::string path = writeTempFile(gzipped(zeros));
  EXPECT_EXIT(readFASTA(path, allCons), testing::ExitedWithCode(1),
              "^" + path + " is not DNA: 1048576 of its first 1048576 sequence characters are "
              "not nucleotide codes \\(at most 10% may be\\)\\.\n$");
  std::remove(path.c_str());

  path = writeTempFile(">a\nACGTACGTAC\n>b\nACGTACGTAC\n");
  // The first member is the limit in bases, the second the wording the message uses for the
  // memory. Each record has 10 bases, so neither passes 15 alone; the stop shows that the limit
  // applies to their sum.
  const storeBound bound{15, "a bound of 1 KiB"};
  EXPECT_EXIT(readFASTA(path, allCons, bound), testing::ExitedWithCode(1),
              "^" + path + " is too large: beyond 15 bases its sequences alone would need more "
              "than a bound of 1 KiB\\.\n$");
  testing::internal::CaptureStderr();
  // The same 20 bases against a limit of 20 are read in full, so the bound is inclusive. The
  // capture around this call only keeps the reader's messages out of the test output.
  EXPECT_EQ(readFASTA(path, allCons, storeBound{20, "x"}).num, 2);  // on the bound
  testing::internal::GetCapturedStderr();
  std::remove(path.c_str());
}

}  // namespace
