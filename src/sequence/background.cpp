// The background: a Markov model of order backorder estimated from each
// sequence alone (both strands when stored), contexts cut at code 4.
#include "sequence/background.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/fatal.h"
#include "driver/settings.h"
#include "model/model.h"

long getIndexInt(const unsigned char *seq, int start, int length) {
  long index = 0;
  for (int t = start; t <= start + length; t++) {
    if (seq[t] > 3) return -1;
    index = index * 4 + seq[t];
  }
  return index;
}

int maxPieceWithoutN(const unsigned char *seq, int pos, int order) {
  int s = pos - order > 0 ? pos - order : 0;
  for (int p = pos; p >= s; p--)
    if (seq[p] == kCodeN) return p + 1;
  return s;
}

namespace {

// probs[k][4c + b]: probability of base b after the k-base context c.
using MarkovTables = std::vector<std::vector<double>>;

void normalizeMM(MarkovTables &probs) {
  for (std::vector<double> &table : probs) {
    for (size_t c = 0; c < table.size(); c += 4) {
      double s = table[c] + table[c + 1] + table[c + 2] + table[c + 3];
      if (s == 0) s = 1;
      for (int b = 0; b < 4; b++) table[c + b] /= s;
    }
  }
}

}  // namespace

std::vector<std::vector<double>> getBackground(const FASTA &X,
                                               const structForAllConstants &allCons) {
  const int K = allCons.backorder;
  MarkovTables probs(K + 1);
  for (int k = 0; k <= K; k++) probs[k].resize(size_t{4} << (2 * k));
  std::vector<std::vector<double>> result(X.num);
  for (int j = 0; j < X.num; j++) {
    const int n = X.length[j];
    const unsigned char *s = X.seq[j].data();
    for (std::vector<double> &table : probs) std::fill(table.begin(), table.end(), 0.0);
    for (int i = 0; i < n; i++) {
      if (s[i] == kCodeN) continue;
      for (int k = 0; k <= K && i + k < n; k++) {
        long index = getIndexInt(s, i, k);
        if (index >= 0) probs[k][index] += 1;
      }
    }
    normalizeMM(probs);
    std::vector<double> &back = result[j];
    back.resize(n);
    for (int i = 0; i < n; i++) {
      if (s[i] == kCodeN) {
        back[i] = -1;
        continue;
      }
      int start = maxPieceWithoutN(s, i, K);
      back[i] = probs[i - start][getIndexInt(s, start, i - start)];
    }
  }
  return result;
}

void setBackTable(FASTA &X, std::vector<std::vector<double>> backs, int maxW) {
  X.back = std::move(backs);
  X.maxw = maxW;
}

double tableOfBackground(const FASTA &X, int seq, int pos, int width) {
  if (width > X.maxw || pos + width > X.length[seq]) return 0;
  const double *b = X.back[seq].data() + pos;
  double product = 1;
  for (int k = 0; k < width; k++) {
    if (b[k] == -1 || b[k] == 0) return 0;
    product *= b[k];
  }
  return product;
}

double scorePieceByTable(const modelStruct &eModel, int mot, int seq, int pos, const FASTA &X) {
  double value = tableOfBackground(X, seq, pos, eModel.motifs[mot].w);
  if (value == 0) {
    std::fprintf(stderr, "Something went wrong in computing the background score\n");
    std::fprintf(stdout, "seq %d, pos %d,  back %f", seq, pos, value);
    endProcess(kExitFailure);
  }
  return value;
}
