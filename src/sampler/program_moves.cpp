// Program moves: the collapsed Gibbs update of a sequence's program over all
// programs or the first few, and the greedy move to the best program.
//
// A program's weight is gamma'_j * prod_k V'_jk / (VA'_jk + VP'_jk), counts
// without the sequence itself. Every factor is at most 1 but the product of
// many small ones can underflow, which would look like a program that cannot
// take the sequence; when a weight leaves the normal range the weights are
// recomputed in logarithms and centred on the largest, the same distribution
// on another scale. A weight is 0 only when one of its factors is.
#include "sampler/program_moves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/fatal.h"
#include "common/mathx.h"
#include "common/random.h"
#include "common/settings.h"
#include "model/edits.h"
#include "sampler/program_weights.h"

namespace {

constexpr double kTinyWeight = kTinyProgramWeight;

[[noreturn]] void weightBecameZero() {
  fatalMessage(stdout, "I weight becoming 0\n");
}

// ln of the weight; stops the process when a factor is not positive.
double logWeight(const modelStruct &eModel, int seq, int p) {
  const double gamma = eModel.gammaCounts[p];
  if (!(gamma > 0)) weightBecameZero();
  double lw = std::log(gamma);
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    const double V = stateCount(eModel, seq, p, k);
    const double S = eModel.VAcounts[p][k] + eModel.VPcounts[p][k];
    if (!(V > 0) || !(S > 0)) weightBecameZero();
    lw += std::log(V) - std::log(S);
  }
  return lw;
}

// Draws the program of seq among programs 0 .. regProgs-1.
int sampleAmong(const FASTA &X, modelStruct &eModel, int seq, int regProgs,
                const structForAllConstants &allCons, runWorkspace &run) {
  // The weights are those of the model without the sequence.
  const int c = liftFromProgram(eModel, seq);

  runWorkspace::grow(run.programWeights, static_cast<size_t>(regProgs));
  double *weights = run.programWeights.data();
  programWeights({eModel.gammaCounts.data(), eModel.VAcounts[0], eModel.VPcounts[0], eModel.z[seq],
                  eModel.VAcounts.cols(), eModel.numOfMotifs, regProgs},
                 weights);
  double sum = 0;
  bool plainHolds = true;
  for (int p = 0; p < regProgs; p++) {
    // A weight out of the normal range (0 included) is looked at again in
    // logarithms, where only a factor that is truly 0 stops the run.
    if (!(weights[p] >= kTinyWeight) || !std::isfinite(weights[p])) plainHolds = false;
    sum += weights[p];
  }
  if (!plainHolds) {
    for (int p = 0; p < regProgs; p++) weights[p] = logWeight(eModel, seq, p);
    sum = normalizeWeights(weights, regProgs);
  }
  const int chosen = std::min(drawProportional(weights, regProgs, sum, run.seeds), regProgs - 1);
  settleInProgram(X, eModel, seq, chosen, allCons);
  return chosen != c ? 1 : 0;
}

}  // namespace

int sampleI(const FASTA &X, modelStruct &eModel, int seq, const structForAllConstants &allCons,
            runWorkspace &run) {
  return sampleAmong(X, eModel, seq, eModel.numOfRegProgs, allCons, run);
}

int sampleIlimitedProgs(const FASTA &X, modelStruct &eModel, int seq, int regProgs,
                        const structForAllConstants &allCons, runWorkspace &run) {
  return sampleAmong(X, eModel, seq, regProgs, allCons, run);
}

int pickBestI(const FASTA &X, modelStruct &eModel, int seq, const structForAllConstants &allCons) {
  const int c = eModel.I[seq];
  const int J = eModel.numOfRegProgs;
  const double D = static_cast<double>(eModel.numOfSequences) +
                   allCons.pseudoGamma * static_cast<double>(J) - 1;
  const double L = lPrime(X, seq);
  // The sequence stays in its own program's counts; D and L' shift every
  // program alike. A log weight of 0 is a weight of 1, nothing to stop on.
  int best = 0;
  double bestWeight = 0;
  for (int p = 0; p < J; p++) {
    double weight = lnCheck(eModel.gammaCounts[p] / D);
    for (int k = 0; k < eModel.numOfMotifs; k++) {
      const double VA = eModel.VAcounts[p][k], VP = eModel.VPcounts[p][k];
      weight += eModel.z[seq][k] >= 0 ? lnCheck(VP / L) : lnCheck(VA);
      weight -= lnCheck(VA + VP);
    }
    if (p == 0 || weight > bestWeight) {
      best = p;
      bestWeight = weight;
    }
  }
  if (best == c) return 0;
  moveToProgram(X, eModel, seq, best, allCons);
  return 1;
}
