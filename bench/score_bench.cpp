// The cost of one evaluation of each score: the plain posterior and the
// exact collapsed score, on the models one short run passes through (its
// random start and its learned best). Takes cisprog's own options.
#include <chrono>
#include <cstdio>
#include <string>

#include "common/fatal.h"
#include "driver/options.h"
#include "learning/schedule.h"
#include "model/init.h"
#include "sampler/exact_score.h"
#include "sampler/posterior.h"
#include "sequence/background.h"
#include "sequence/fasta.h"

namespace {

// Seconds per evaluation of score over `rounds` evaluations; the sum keeps
// the calls from being folded away.
template <typename Score>
double perCall(Score score, int rounds, double &sink) {
  const auto start = std::chrono::steady_clock::now();
  for (int t = 0; t < rounds; t++) sink += score();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void compare(const char *what, const FASTA &X, const modelStruct &model,
             const structForAllConstants &allCons, const exactTables &tables) {
  double sink = 0;
  const int rounds = 20000;
  const double plain = perCall([&] { return fullPosterior(X, model, allCons); }, rounds, sink);
  const double exact =
      perCall([&] { return exactPosterior(X, model, allCons, tables); }, rounds, sink);
  std::printf("%-22s plain %.2f us, exact %.2f us, ratio %.2f   (%g)\n", what, plain * 1e6,
              exact * 1e6, exact / plain, sink);
}

}  // namespace

int main(int argc, char **argv) {
  installOutOfMemoryHandler();
  structForAllConstants allCons;
  setAllConst(allCons);
  std::string fastafile, prefix;
  parseOpts(argc, argv, fastafile, prefix, allCons);
  initialChecks(allCons);
  allCons.exact = 1;

  FASTA X = readFASTA(fastafile, allCons);
  setBackTable(X, getBackground(X, allCons), allCons.maxw);
  runWorkspace work(static_cast<unsigned int>(allCons.seed));
  modelStruct M = initializeRandomModel(X, allCons, work.seeds);
  const exactTables tables(X, allCons);
  compare("random start:", X, M, allCons, tables);
  modelStruct learned = learnModel(X, M, nullptr, nullptr, allCons, work);
  compare("learned (--exact):", X, learned, allCons, tables);
  return 0;
}
