// The background: a Markov model of order backorder estimated from each
// sequence alone (both strands when stored), contexts cut at code 4.
#include "sequence/background.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "common/settings.h"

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

// probs[k][4c + b]: count, then probability, of base b after the k-base
// context c.
using MarkovTables = std::vector<std::vector<double>>;

// Adds `step` at every N-free word of 1 .. K + 1 codes of the sequence;
// with step 0 it clears exactly the entries the counting touched.
void countWords(MarkovTables &probs, const unsigned char *s, int n, int K, double step) {
  for (int i = 0; i < n; i++) {
    if (s[i] == kCodeN) continue;
    for (int k = 0; k <= K && i + k < n; k++) {
      long index = getIndexInt(s, i, k);
      if (index < 0) break;  // every longer word holds the same code 4
      if (step == 0)
        probs[k][index] = 0;
      else
        probs[k][index] += step;
    }
  }
}

// The background of every position of sequence j from counts already made.
std::vector<double> positionBackground(const FASTA &X, int j, const MarkovTables &probs, int K) {
  const int n = X.length[j];
  const unsigned char *s = X.seq[j].data();
  std::vector<double> back(n);
  for (int i = 0; i < n; i++) {
    if (s[i] == kCodeN) {
      back[i] = -1;
      continue;
    }
    const int start = maxPieceWithoutN(s, i, K);
    const std::vector<double> &table = probs[i - start];
    const long index = getIndexInt(s, start, i - start);
    const long context = index - index % 4;
    double sum = table[context] + table[context + 1] + table[context + 2] + table[context + 3];
    if (sum == 0) sum = 1;
    back[i] = table[index] / sum;
  }
  return back;
}

}  // namespace

// Normalising a context divides its four counts by their sum (1 when the
// sum is 0). Only the contexts that occur in the sequence are ever looked
// up, so each looked-up entry is divided by its own context's sum on the
// spot, which gives the same value bit for bit without walking all 4^(K+1)
// entries for every sequence; the tables are then cleared the same sparse
// way.
std::vector<std::vector<double>> getBackground(const FASTA &X,
                                               const structForAllConstants &allCons) {
  const int K = allCons.backorder;
  MarkovTables probs(K + 1);
  for (int k = 0; k <= K; k++) probs[k].assign(size_t{4} << (2 * k), 0.0);
  std::vector<std::vector<double>> result(X.num);
  for (int j = 0; j < X.num; j++) {
    const int n = X.length[j];
    const unsigned char *s = X.seq[j].data();
    countWords(probs, s, n, K, 1);
    result[j] = positionBackground(X, j, probs, K);
    countWords(probs, s, n, K, 0);
  }
  return result;
}

std::vector<std::vector<double>> getPooledBackground(const FASTA &X,
                                                     const structForAllConstants &allCons) {
  const int K = allCons.backorder;
  // One count of every word to start with, so that no word of the input
  // has probability 0 however rare.
  MarkovTables probs(K + 1);
  for (int k = 0; k <= K; k++) probs[k].assign(size_t{4} << (2 * k), 1.0);
  for (int j = 0; j < X.num; j++) countWords(probs, X.seq[j].data(), X.length[j], K, 1);
  std::vector<std::vector<double>> result(X.num);
  for (int j = 0; j < X.num; j++) result[j] = positionBackground(X, j, probs, K);
  return result;
}

int heldOutOrder(const std::vector<std::vector<unsigned char>> &seqs, int maxOrder) {
  const int K = maxOrder;
  // counts[fold][k][word]: the words of k + 1 codes ending at a scored
  // position of the fold's sequences.
  std::vector<MarkovTables> counts(2, MarkovTables(K + 1));
  for (MarkovTables &fold : counts)
    for (int k = 0; k <= K; k++) fold[k].assign(size_t{4} << (2 * k), 0.0);
  // Calls visit(fold, words) at every scored position, words[k] the base-4
  // number of the k + 1 codes ending there.
  auto scored = [&](auto &&visit) {
    std::vector<long> words(K + 1);
    for (std::size_t j = 0; j < seqs.size(); j++) {
      const std::vector<unsigned char> &s = seqs[j];
      int known = 0;
      for (std::size_t i = 0; i < s.size(); i++) {
        known = s[i] > 3 ? 0 : known + 1;
        if (known <= K) continue;
        for (int k = 0; k <= K; k++) words[k] = getIndexInt(s.data(), static_cast<int>(i) - k, k);
        visit(static_cast<int>(j % 2), words);
      }
    }
  };
  scored([&](int fold, const std::vector<long> &words) {
    for (int k = 0; k <= K; k++) counts[fold][k][words[k]] += 1;
  });
  std::vector<double> logLikelihood(K + 1, 0.0);
  scored([&](int fold, const std::vector<long> &words) {
    const MarkovTables &other = counts[1 - fold];
    for (int k = 0; k <= K; k++) {
      const long context = words[k] - words[k] % 4;
      const std::vector<double> &t = other[k];
      const double sum = t[context] + t[context + 1] + t[context + 2] + t[context + 3];
      logLikelihood[k] += std::log((t[words[k]] + 1) / (sum + 4));
    }
  });
  int best = 0;
  for (int k = 1; k <= K; k++)
    if (logLikelihood[k] > logLikelihood[best]) best = k;
  return best;
}

void setBackTable(FASTA &X, std::vector<std::vector<double>> backs, int maxW) {
  X.back = std::move(backs);
  X.maxw = maxW;
}

void setLogBackSums(FASTA &X) {
  X.logBackSums.assign(X.num, {});
  for (int j = 0; j < X.num; j++) {
    const int n = X.length[j];
    std::vector<double> &sums = X.logBackSums[j];
    sums.resize(static_cast<std::size_t>(n) + 1);
    double running = 0;
    sums[0] = 0;
    for (int p = 0; p < n; p++) {
      const double b = X.back[j][p];
      if (X.seq[j][p] != kCodeN)
        running += b > 0 ? std::log2(b) : std::numeric_limits<double>::quiet_NaN();
      sums[p + 1] = running;
    }
  }
}

double tableOfBackground(const FASTA &X, int seq, int pos, int width) {
  // A start before the sequence is no window either: the stop in
  // scorePieceByTable then reports it instead of a read before the array.
  if (pos < 0 || width > X.maxw || pos + width > X.length[seq]) return 0;
  const double *b = X.back[seq].data() + pos;
  double product = 1;
  for (int k = 0; k < width; k++) {
    if (b[k] == -1 || b[k] == 0) return 0;
    product *= b[k];
  }
  return product;
}

std::vector<std::vector<double>> backgroundFor(const FASTA &X,
                                               const structForAllConstants &allCons) {
  return allCons.pooledBackground == 1 ? getPooledBackground(X, allCons)
                                       : getBackground(X, allCons);
}
