// A motif's edge columns judged by the marginal likelihood of their bases.
#include "learning/edge_columns.h"

#include <cmath>

#include "common/settings.h"
#include "model/edits.h"
#include "sampler/evidence.h"
#include "sampler/free_windows.h"
#include "sampler/window_cache.h"

// Tests whether the end columns of a motif explain their bases better than the background does,
// and cuts off those that do not. trimFlatEdges asks columnPays about one end at a time;
// columnPays takes one start per sequence, from the held sites or from a choice blind to the
// column, and columnEvidence scores the bases found there. A negative start means no site and is
// skipped.
double columnEvidence(const FASTA &X, const std::vector<int> &starts, int j,
                      const structForAllConstants &allCons) {
  const double a = allCons.pseudo;
  int counts[4] = {0, 0, 0, 0};
  int n = 0;
  double background = 0;
  for (int i = 0; i < static_cast<int>(starts.size()); i++) {
    if (starts[i] < 0) continue;
    const int p = starts[i] + j;
    counts[X.seq[i][p]]++;
    n++;
    background += std::log(X.back[i][p]);
  }
  // Base frequencies are integrated out under a symmetric Dirichlet prior of weight a. With a =
  // 0.1 and background 0.25, two equal bases score log(0.25 * 1.1/1.4 / 0.0625), about 1.14; two
  // different ones about -1.25.
  double marginal = std::lgamma(4 * a) - std::lgamma(4 * a + n);
  for (int c : counts) marginal += std::lgamma(a + c) - std::lgamma(a);
  return marginal - background;
}

std::vector<int> heldSites(const modelStruct &eModel, int mot) {
  std::vector<int> starts(eModel.numOfSequences);
  for (int i = 0; i < eModel.numOfSequences; i++) starts[i] = eModel.z[i][mot];
  return starts;
}

std::vector<int> windowsWithoutColumn(const FASTA &X, const modelStruct &eModel, int mot, int j,
                                      runWorkspace &run) {
  const int w = eModel.motifs[mot].w;
  std::vector<int> starts(eModel.numOfSequences, -1);
  std::vector<double> freq(4 * static_cast<std::size_t>(w));
  for (int i = 0; i < eModel.numOfSequences; i++) {
    if (eModel.z[i][mot] < 0) continue;
    // The other columns' frequencies without this sequence's site; column j
    // weighs 1 (its share of the window's background is put back below).
    // Plain products: thirty columns at a pseudocount's share of a million
    // sites (1e-7 each) still make 1e-210, well inside a double.
    leaveOneOutFrequencies(X, eModel, mot, i, freq.data(), false);
    for (int b = 0; b < 4; b++) freq[4 * j + b] = 1.0;
    const unsigned char *codes = X.seq[i].data();
    const double *windowBack = windowBackgrounds(X, i, w, run);
    const double *back = X.back[i].data();
    const usableRun *noN = X.noN[i].data();
    const unblockedRuns runs(X, eModel, mot, i);
    // Starting from 0 with a strict comparison, the earliest of equal windows wins, and a sequence
    // without a usable window keeps -1.
    double best = 0;
    int start = 0, end = 0;
    for (int from = 0; runs.next(from, start, end); from = end)
      for (int s = start; s < end; s++) {
        if (noN[s] < w) continue;
        double ratio = back[s + j] / windowBack[s];
        for (int c = 0; c < w; c++) ratio *= freq[4 * c + codes[s + c]];
        if (ratio > best) {
          best = ratio;
          starts[i] = s;
        }
      }
  }
  return starts;
}

bool columnPays(const FASTA &X, const modelStruct &eModel, int mot, int j, columnSites where,
                const structForAllConstants &allCons, runWorkspace &run) {
  const std::vector<int> starts = where == columnSites::held
                                      ? heldSites(eModel, mot)
                                      : windowsWithoutColumn(X, eModel, mot, j, run);
  // Without sites the evidence is exactly 0, so the column does not pay.
  return columnEvidence(X, starts, j, allCons) > 0;
}

int trimFlatEdges(const FASTA &X, modelStruct &eModel, int mot, columnSites where,
                  const structForAllConstants &allCons, runWorkspace &run) {
  int taken = 0;
  // A cut can change the verdict on the other end, so passes repeat until one cuts nothing. From
  // width 8 with minW 6, one cut at each end reaches 6; the next pass breaks at once and 2 is
  // returned.
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (const motifEnd end : {motifEnd::left, motifEnd::right}) {
      const int w = eModel.motifs[mot].w;
      if (w <= eModel.minW) break;
      if (columnPays(X, eModel, mot, end == motifEnd::left ? 0 : w - 1, where, allCons, run))
        continue;
      shrinkMotif(X, eModel, mot, end, allCons);
      taken++;
      trimmed = true;
    }
  }
  return taken;
}
