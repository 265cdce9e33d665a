// The evidence of a model over all positions, from the window-weight kernels
// and the model's counts.
#include "sampler/evidence.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/mathx.h"
#include "common/settings.h"
#include "sampler/program_mixture.h"
#include "sampler/free_windows.h"
#include "sampler/window_cache.h"
#include "sampler/window_weights.h"

namespace {

// The log of a zero weight, and the starting value of the sums built with logAdd, to which it adds
// nothing.
constexpr double kMinusInf = -std::numeric_limits<double>::infinity();

}  // namespace

void leaveOneOutFrequencies(const FASTA &X, const modelStruct &eModel, int mot, int seq,
                            double *freq, bool inLogs) {
  const countStruct &motif = eModel.motifs[mot];
  const int own = eModel.z[seq][mot];
  const unsigned char *codes = own >= 0 ? X.seq[seq].data() + own : nullptr;
  // The sequence's own site adds one base to each column, so the total falls by one with it. With
  // a total of 12 and a count of 3, the base its site shows gets 2/11 and another base with the
  // same count 3/11.
  const double T = motif.total - (own >= 0 ? 1.0 : 0.0);
  for (int j = 0; j < motif.w; j++)
    for (int b = 0; b < 4; b++) {
      double c = motif.counts[b][j];
      if (codes != nullptr && codes[j] == b) c -= 1;
      // A count used up by the sequence's own site, or left just below zero by rounding, gives 0
      // or minus infinity instead of a negative frequency or a NaN.
      const double f = c > 0 ? c / T : 0.0;
      freq[4 * j + b] = inLogs ? (f > 0 ? std::log(f) : kMinusInf) : f;
    }
}

double logPlaceSum(const FASTA &X, const modelStruct &eModel, int mot, int seq,
                   const structForAllConstants &, runWorkspace &run) {
  const int w = eModel.motifs[mot].w, n = X.length[seq];
  const double logL = std::log(lPrime(X, seq));
  run.fitSites(n, std::max(w, eModel.maxW));
  double *freq = run.frequencies.data();
  leaveOneOutFrequencies(X, eModel, mot, seq, freq, false);
  double *weights = run.siteWeights.data();
  // A sequence shorter than the motif has no window; its sum is then 0 and the result minus
  // infinity.
  const int windows = std::max(n - w + 1, 0);
  const windowInputs in{freq,   X.seq[seq].data(), pairCodes(X, seq, run), X.noN[seq].data(),
                        windowBackgrounds(X, seq, w, run), w, windows};
  const windowSums sums = weighWindows(in, weights);
  double sum = sums.sum;
  // When no other motif has a site here every window is free and the kernel's own sum serves. The
  // motif's own site does not block: with that as the only site, 1 - 1 = 0.
  const bool ownOnly = eModel.totMotifs[seq] - (eModel.z[seq][mot] >= 0 ? 1 : 0) == 0;
  if (!ownOnly) {
    // Only the free windows count: summed again over the runs between the
    // other sites.
    sum = 0;
    const unblockedRuns runs(X, eModel, mot, seq);
    int start = 0, end = 0;
    for (int from = 0; runs.next(from, start, end); from = end)
      for (int i = start; i < end; i++) sum += weights[i];
  }
  // A sum of 0 fails this test too, so a sequence without a free window also goes through the logs
  // below.
  if (plainWindowSumHolds(sums, sum)) return std::log(sum) - logL;
  // Reuses the buffer of the plain frequencies, which have no further use once the weights are
  // rejected.
  double *logFreq = run.frequencies.data();
  leaveOneOutFrequencies(X, eModel, mot, seq, logFreq, true);
  // Stays minus infinity when no window is free. In programTerm the motif's factor then shrinks to
  // A / (A + P), the share of being absent.
  double total = kMinusInf;
  visitFreeWindowLogRatios(X, eModel, mot, seq, logFreq,
                           [&](int, double lw) { total = logAdd(total, lw); });
  return total - logL;
}

double programTerm(const modelStruct &eModel, int seq, int p, const double *logPlaces,
                   const structForAllConstants &allCons) {
  const int own = eModel.I[seq];
  // The sequence is counted in one program only, so its removal takes 1 from that program's count
  // and 1 from the sum. Counts 3 and 1 with the sequence in the first give weights 2/3 and 1/3.
  double gammaSum = 0;
  for (int q = 0; q < eModel.numOfRegProgs; q++) gammaSum += eModel.gammaCounts[q];
  const double gamma = eModel.gammaCounts[p] - (p == own ? 1.0 : 0.0);
  // A program with no weight left contributes nothing to the sum over programs; the negated test
  // also catches a NaN before the log.
  if (!(gamma > 0)) return kMinusInf;
  double term = std::log(gamma) - std::log(gammaSum - 1);
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    if (isEmptyMotif(eModel.motifs[k], allCons)) continue;
    const bool has = eModel.z[seq][k] >= 0;
    // Only the counts of the sequence's own program include it, on the absent or the present side
    // of each motif, so one of the two drops by 1. With A = 3, P = 1 and S = 5 the factor is (3 +
    // 5) / 4 = 2.
    const double A = eModel.VAcounts[p][k] - (p == own && !has ? 1.0 : 0.0);
    const double P = eModel.VPcounts[p][k] - (p == own && has ? 1.0 : 0.0);
    // ln((A + P S) / (A + P)), S = exp(logPlaces[k]).
    term += logAdd(std::log(A), std::log(P) + logPlaces[k]) - std::log(A + P);
  }
  return term;
}

double sequenceEvidence(const modelStruct &eModel, int seq, const double *logPlaces,
                        const structForAllConstants &allCons) {
  // Without motifs the program weights sum to 1: exactly 0, not its rounding.
  bool anyMotif = false;
  for (int k = 0; k < eModel.numOfMotifs && !anyMotif; k++)
    anyMotif = !isEmptyMotif(eModel.motifs[k], allCons);
  if (!anyMotif) return 0;
  // The programs' terms are added in logs, since each is a product over the motifs that could
  // overflow or underflow as a plain number.
  double total = kMinusInf;
  for (int p = 0; p < eModel.numOfRegProgs; p++)
    total = logAdd(total, programTerm(eModel, seq, p, logPlaces, allCons));
  return total;
}

double evidenceFromPlaces(const modelStruct &eModel, const Matrix<double> &logPlaces,
                          const structForAllConstants &allCons,
                          std::vector<double> *perSequence) {
  // The mixture is built from the rows of all sequences at once, so every row must be filled
  // before this call.
  if (allCons.expectedPresence == 1)
    return expectedPresenceEvidence(programMixtureOf(eModel, logPlaces, allCons), perSequence);
  const int N = eModel.numOfSequences;
  if (perSequence != nullptr) perSequence->assign(N, 0.0);
  double total = 0;
  for (int i = 0; i < N; i++) {
    const double e = sequenceEvidence(eModel, i, logPlaces[i], allCons);
    if (perSequence != nullptr) (*perSequence)[i] = e;
    total += e;
  }
  return total;
}

double evaluateEvidence(const FASTA &X, const modelStruct &eModel,
                        const structForAllConstants &allCons, runWorkspace &run,
                        evidenceParts &parts) {
  const int N = eModel.numOfSequences, m = eModel.numOfMotifs;
  // A matrix of the right shape is kept from one evaluation to the next; the loop below overwrites
  // every entry, so no old value survives.
  if (parts.logPlaces.rows() != N || parts.logPlaces.cols() != m)
    parts.logPlaces = Matrix<double>(N, m, 0.0);
  for (int i = 0; i < N; i++) {
    double *row = parts.logPlaces[i];
    for (int k = 0; k < m; k++)
      row[k] = isEmptyMotif(eModel.motifs[k], allCons)
                   ? 0.0
                   : logPlaceSum(X, eModel, k, i, allCons, run);
  }
  parts.total = evidenceFromPlaces(eModel, parts.logPlaces, allCons, &parts.perSequence);
  return parts.total;
}

double modelEvidence(const FASTA &X, const modelStruct &eModel,
                     const structForAllConstants &allCons, runWorkspace &run) {
  evidenceParts parts;
  return evaluateEvidence(X, eModel, allCons, run, parts);
}
