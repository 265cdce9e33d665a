// The best run's full motif table, made from its report files: the same
// table as the one made from the model in memory, the seeded motif found in
// info.txt as in the model.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/best_table.h"
#include "learning/seeded_motif.h"
#include "models.h"
#include "report/motif_table.h"
#include "report/report.h"
#include "test_store.h"

namespace {

using testsupport::readFile;

std::string freshDirectory() {
  char made[] = "/tmp/cisprog_best_XXXXXX";
  EXPECT_NE(mkdtemp(made), nullptr);
  return made;
}

// A model's pssm.txt and info.txt as the run worker writes them.
void writeReports(const std::string &D, const FASTA &X, const modelStruct &model,
                  const structForAllConstants &allCons) {
  std::FILE *pssm = std::fopen((D + "/pssm.txt").c_str(), "w");
  printv(model, pssm, allCons);
  printAllMotifs(model, pssm, allCons);
  printAllConsensus(model, pssm, allCons);
  std::fclose(pssm);
  std::FILE *info = std::fopen((D + "/info.txt").c_str(), "w");
  printinfo(X, model, info, allCons);
  std::fclose(info);
}

// 24 random sequences of 120 bases, each with a copy of a word of 12 on
// either strand (one base in eight changed), and a model holding the
// seeded motif in its third slot behind two motifs of random sites.
TEST(BestTable, FromTheReportFilesAsFromTheModel) {
  structForAllConstants allCons = testsupport::smallSettings(2, 4, 1, 6, 12, 30);
  allCons.minsites = 10;
  allCons.seededStarts = 200;
  std::mt19937 rng(3);
  const std::string word = "GATTACACGTCA", reverse = "TGACGTGTAATC";
  std::vector<std::string> seqs;
  for (int i = 0; i < 24; i++) {
    std::string s = testsupport::randomDNA(rng, 120);
    std::string site = i % 3 == 0 ? reverse : word;
    for (char &c : site)
      if (rng() % 8 == 0) c = "ACGT"[rng() % 4];
    s.replace(rng() % 100, site.size(), site);
    seqs.push_back(s);
  }
  const FASTA X = testsupport::storeFromSequences(seqs, allCons);
  const seededMotif seeded = findSeededMotif(X, allCons);
  ASSERT_FALSE(seeded.alignment.sites.empty());

  modelStruct model = initializeNullModel(X, allCons);
  for (int i = 0; i < 24; i += 2) {
    testsupport::placeSite(X, model, i, 0, 100, allCons);
    testsupport::placeSite(X, model, i + 1, 1, X.length[i + 1] - 20, allCons);
  }
  ASSERT_TRUE(placeSeededMotif(X, model, seeded, allCons));
  const int number = seededMotifNumber(X, model, seeded);
  ASSERT_EQ(number, 3);

  const std::string files = freshDirectory(), memory = freshDirectory();
  writeReports(files, X, model, allCons);
  const std::vector<ReportedMotif> motifs = readReportedMotifs(files + "/pssm.txt");
  EXPECT_EQ(seededMotifNumber(files + "/info.txt", motifs, seeded, true), number);
  EXPECT_EQ(seededMotifNumber(files + "/info.txt", motifs, seededMotif{}, true), 0);

  writeFullMotifTable(files, X, allCons, {seeded}, 2);
  writeMotifTable(memory, assessMotifs(X, model, allCons, NullSearch{}, installedCollections(), 1,
                                       {{number, seeded.log10p}}));
  const std::string table = readFile(memory + "/motifs.tsv");
  EXPECT_EQ(readFile(files + "/motifs.tsv"), table);
  EXPECT_EQ(readFile(files + "/known_motifs.txt"), readFile(memory + "/known_motifs.txt"));
  // The significance is there: no row leaves it empty.
  EXPECT_EQ(table.find("\t\t\t"), std::string::npos) << table;
  std::filesystem::remove_all(files);
  std::filesystem::remove_all(memory);
}

}  // namespace
