// Fuzz target for the motif-collection reader and the known-match search it
// feeds: any file must give sound matrices (or none, with the problem said),
// and matching a core against them a finite figure, never a crash.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/random.h"
#include "search/known_match.h"
#include "search/motif_collection.h"
#include "temp_input.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void checkCollection(const MotifCollection &db) {
  require(!db.motifs.empty() || !db.problem.empty());
  for (const KnownMotif &m : db.motifs) {
    require(!m.counts.empty());
    require(m.name.find('\t') == std::string::npos && m.name.find('\n') == std::string::npos);
    for (const auto &column : m.counts) {
      double sum = 0;
      for (double c : column) {
        require(std::isfinite(c) && c >= 0);
        sum += c;
      }
      require(sum > 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string &inputPath = tempInput();
  std::FILE *fp = std::fopen(inputPath.c_str(), "wb");
  if (fp == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, fp);
  std::fclose(fp);

  const MotifCollection db = readMotifCollection(inputPath);
  checkCollection(db);
  if (db.motifs.empty()) return 0;
  // A core of GATAAGCT, compared on both strands with every matrix read.
  ColumnMatrix core;
  for (char c : std::string("GATAAGCT")) {
    std::array<double, 4> column{1, 1, 1, 1};
    column[std::string("ACGT").find(c)] = 20;
    core.push_back(column);
  }
  const std::vector<MotifCollection> dbs{db};
  seedWord seeds(7);
  const KnownMatch match = bestKnownMatch(core, prepareKnown(dbs), 2, seeds);
  require(match.motif == nullptr || !std::isnan(match.log10Evalue));
  return 0;
}
