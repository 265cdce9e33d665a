// The site files: names by motif slot, contents on both strands, write errors.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "common/outfile.h"
#include "model/model.h"
#include "models.h"
#include "report/site_files.h"
#include "test_store.h"

namespace {

using testsupport::readFile;

using testsupport::placeSite;

// mkdtemp overwrites the six X's in place, so the template has to be a writable array and not a
// string literal. Each call creates a new empty directory, which the test deletes itself with
// removeDirectory.
std::string freshDirectory() {
  char path[] = "/tmp/cisprog_sites_XXXXXX";
  if (mkdtemp(path) == nullptr) std::abort();
  return path;
}

// The set sorts the names, so comparisons don't depend on the order in which readdir returns
// entries.
std::set<std::string> filesIn(const std::string &dir) {
  std::set<std::string> names;
  DIR *d = opendir(dir.c_str());
  while (dirent *entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(d);
  return names;
}

// rmdir takes only an empty directory, so the files go first. This does not descend into
// subdirectories.
void removeDirectory(const std::string &dir) {
  for (const std::string &name : filesIn(dir)) std::remove((dir + "/" + name).c_str());
  rmdir(dir.c_str());
}

// Only the number of motif slots varies; the widths stay at the helper's defaults, and the
// expected contents below rely on sites 3 wide.
structForAllConstants settings(int m) { return testsupport::smallSettings(1, m, 1); }

// Slots count from 0 and file numbers from 1, padded to at least two digits: slot 8 gives 09, slot
// 122 gives 123.
TEST(SiteFiles, Names) {
  struct Case {
    int slot;
    const char *stem, *expected;
  } cases[] = {
      {0, "sites", "run/sites_01.txt"},     {8, "sites", "run/sites_09.txt"},
      {9, "sites", "run/sites_10.txt"},     {11, "revsites", "run/revsites_12.txt"},
      {122, "sites", "run/sites_123.txt"},  {2, "revsites", "run/revsites_03.txt"},
  };
  for (const Case &c : cases) EXPECT_EQ(siteFileName("run", c.stem, c.slot), c.expected);
}

// Motif slots 0 and 2 hold sites, slot 1 is empty; sites on both strands.
TEST(SiteFiles, FilesOfNonEmptySlotsOnly) {
  auto allCons = settings(3);
  FASTA X = testsupport::storeFromSequences({"AACCGGTTAA", "GGGGGGGGGG", "TTTTTTTTTT"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  placeSite(X, model, 0, 0, 0, allCons);   // AAC, forward
  // The store holds 10 bases, a separator and the 10 reverse-complement bases, 21 in all, so a
  // site at p mirrors to 21 - p - 3; here 21 - 12 - 3 = 6.
  placeSite(X, model, 0, 2, 12, allCons);  // TAA on the reverse strand: forward TTA at 6
  placeSite(X, model, 1, 2, 2, allCons);   // GGG
  placeSite(X, model, 2, 0, 11, allCons);  // AAA on the reverse strand

  const std::string dir = freshDirectory();
  writeSiteFiles(dir, X, model, allCons);
  // Comparing the whole set also proves that slot 1 left no file, not even an empty one.
  EXPECT_EQ(filesIn(dir), (std::set<std::string>{"sites_01.txt", "revsites_01.txt",
                                                 "sites_03.txt", "revsites_03.txt"}));
  // One line per site in sequence order; sequence 1 has no site in this slot and adds no line.
  EXPECT_EQ(readFile(dir + "/sites_01.txt"), "AAC\nAAA\n");
  // Each line is the reverse complement of the same line in the sites file.
  EXPECT_EQ(readFile(dir + "/revsites_01.txt"), "GTT\nTTT\n");
  EXPECT_EQ(readFile(dir + "/sites_03.txt"), "TAA\nGGG\n");
  EXPECT_EQ(readFile(dir + "/revsites_03.txt"), "TTA\nCCC\n");
  removeDirectory(dir);
}

TEST(SiteFiles, NoFilesWithoutSites) {
  auto allCons = settings(4);
  FASTA X = testsupport::storeFromSequences({"ACGTACGTAC"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  const std::string dir = freshDirectory();
  writeSiteFiles(dir, X, model, allCons);
  EXPECT_TRUE(filesIn(dir).empty());
  removeDirectory(dir);
}

TEST(SiteFiles, UnwritableFileIsFatal) {
  auto allCons = settings(2);
  FASTA X = testsupport::storeFromSequences({"ACGTACGTAC"}, allCons);
  modelStruct model = initializeNullModel(X, allCons);
  placeSite(X, model, 0, 1, 2, allCons);
  // EXPECT_EXIT runs the call in a child process, so its exit doesn't end the test run. Slot 0 is
  // empty, so the first file tried is number 02.
  EXPECT_EXIT(writeSiteFiles("/nonexistent/run_1", X, model, allCons),
              ::testing::ExitedWithCode(1), "^/nonexistent/run_1/sites_02\\.txt is not writable: No such file or "
              "directory\\.\n$");
}

// In the first case the text waits in the stdio buffer and fails at the flush on closing. In the
// second, unbuffered, fputs itself fails.
TEST(SiteFiles, FailedCloseIsFatal) {
  // /dev/full accepts the open and fails the first real write.
  EXPECT_EXIT(
      {
        std::FILE *fp = openForWrite("/dev/full");
        std::fputs("ACGT\n", fp);
        closeChecked(fp, "/dev/full");
      },
      ::testing::ExitedWithCode(1), "^/dev/full is not writable: No space left on device\\.\n$");
  // A write that failed long before the close, with nothing left to flush,
  // still gives its reason.
  EXPECT_EXIT(
      {
        std::FILE *fp = openForWrite("/dev/full");
        std::setvbuf(fp, nullptr, _IONBF, 0);
        std::fputs("ACGT\n", fp);
        closeChecked(fp, "/dev/full");
      },
      ::testing::ExitedWithCode(1), "^/dev/full is not writable: No space left on device\\.\n$");
}

}  // namespace
