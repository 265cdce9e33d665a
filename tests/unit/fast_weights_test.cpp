// Fast window weights: the AVX2 and AVX-512 paths give the scalar path's
// bits; the site draw's weights and the ratio sum keep within their error
// bound of the exact values at every width up to the maximum; the site draw
// that uses them samples the exact distribution.
//
// The bound. A weight's log2 differs from the exact one by at most
//   w 2^-(scale+1)            the column scores' rounding to integers,
//   (2|m| + 2|o| + |b| + |x| + |x - shift|) 2^-24
//                             the single-precision steps: the column sum m
//                             (in log2) converted, the offset o rounded and
//                             added, the window's log2 background b rounded
//                             and added, giving the log2 ratio x, less the
//                             shift,
// and its power of two by a relative 5e-7 (the polynomial's 9e-8 and six
// single-precision roundings), the double-precision steps adding no more
// than 1e-12 at these lengths. A normalised weight carries its own error d
// and the sum's, at most D, the mean of d over the weights: (1 + d) / (1 - D)
// - 1 at most. A slot more than 2^-125 below the largest may weigh 0.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "common/simd.h"
#include "model/consistency.h"
#include "models.h"
#include "move_support.h"
#include "sampler/fast_weights.h"
#include "sampler/log_odds_kernels.h"
#include "sampler/site_moves.h"
#include "sampler/workspace.h"

using testsupport::modelFromStarts;

namespace {

constexpr int kMaxWidth = 200;

// Kernel inputs drawn at random: codes with N runs, log2 frequencies with
// now and then a column spread very wide, background sums of a random walk.
struct kernelCase {
  std::vector<unsigned char> codes;
  std::vector<usableRun> noN;
  std::vector<std::int32_t> pairCodes, pairTables, columnTables;
  std::vector<double> log2Freq, logBackSums;
  std::vector<float> backLogs;
  logOddsMotif motif;
  logOddsSequence seq;
};

void fillKernelCase(kernelCase &k, std::mt19937 &rng, int n, int w) {
  k.codes.assign(n, 0);
  for (auto &c : k.codes) c = static_cast<unsigned char>(rng() % 4);
  for (int r = 0; r < 3 && n > 0; r++) {
    const int at = static_cast<int>(rng() % n);
    for (int t = at; t < std::min(n, at + 1 + static_cast<int>(rng() % 4)); t++) k.codes[t] = 4;
  }
  k.noN.assign(n, 0);
  for (int i = n - 1; i >= 0; i--)
    k.noN[i] = static_cast<usableRun>(
        k.codes[i] == 4 ? 0 : std::min(1 + (i + 1 < n ? k.noN[i + 1] : 0), kMaxUsableRun));
  k.pairCodes.assign(n, 0);
  fillPairCodes32(k.codes.data(), n, k.pairCodes.data());
  std::uniform_real_distribution<double> u(0, 1);
  k.log2Freq.assign(4 * w, 0);
  const double spread = rng() % 5 == 0 ? 40 : 8;
  for (double &f : k.log2Freq) f = -spread * u(rng);
  k.logBackSums.assign(n + 1, 0);
  for (int p = 0; p < n; p++) k.logBackSums[p + 1] = k.logBackSums[p] + std::log2(0.1 + 0.3 * u(rng));
  k.pairTables.assign(pairTableSize(w), 0);
  k.columnTables.assign(columnTableSize(w), 0);
  ASSERT_TRUE(quantiseMotif(k.log2Freq.data(), w, k.pairTables.data(), k.columnTables.data(),
                            k.motif));
  const int windows = std::max(n - w + 1, 0);
  k.backLogs.assign(n, 1.0f);
  windowBackLogsScalar(k.logBackSums.data(), k.noN.data(), w, windows, k.backLogs.data());
  k.seq = {k.pairCodes.data(), k.backLogs.data(), windows};
}

// The vector paths this processor can run: false for AVX2 (with FMA), true
// for AVX-512.
std::vector<bool> vectorPaths() {
  std::vector<bool> paths;
  if (avx2Available() && fmaAvailable()) paths.push_back(false);
  if (avx512Available()) paths.push_back(true);
  return paths;
}

// Every width from 1 to the maximum, window counts on either side of the
// vector groups (none at all included), the powers with and without their
// array: the same window backgrounds, ratios, largest ratio and weights to
// the bit, nothing written past the windows; the sums, added in another
// order, equal to rounding.
TEST(FastWeights, VectorPathsGiveTheScalarBits) {
  const std::vector<bool> paths = vectorPaths();
  if (paths.empty()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(21);
  kernelCase k;
  for (int w = 1; w <= kMaxWidth; w++) {
    const int n = std::max(1, w - 2 + static_cast<int>(rng() % 70));
    fillKernelCase(k, rng, n, w);
    const int windows = k.seq.windows;
    std::vector<float> scalar(n, 1.0f);
    const float top = windowLog2RatiosScalar(k.motif, k.seq, scalar.data());
    const float shift = std::max(top, 0.0f);
    std::vector<double> scalarPowers(n, -1.0);
    const double scalarSum = powersOfTwoScalar(scalar.data(), windows, shift, scalarPowers.data());
    for (bool wide : paths) {
      SCOPED_TRACE("width " + std::to_string(w) + (wide ? " AVX-512" : " AVX2"));
      std::vector<float> backLogs(n, 1.0f);
      (wide ? windowBackLogsAvx512 : windowBackLogsAvx2)(k.logBackSums.data(), k.noN.data(), w,
                                                         windows, backLogs.data());
      for (int i = 0; i < n; i++)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(backLogs[i]), std::bit_cast<std::uint32_t>(i < windows ? k.backLogs[i] : 1.0f))
            << "background of window " << i;
      std::vector<float> vector(n, 1.0f);
      const float vectorTop = wide ? windowLog2RatiosAvx512(k.motif, k.seq, vector.data())
                                   : windowLog2RatiosAvx2(k.motif, k.seq, vector.data());
      ASSERT_EQ(std::bit_cast<std::uint32_t>(vectorTop), std::bit_cast<std::uint32_t>(top));
      for (int i = 0; i < windows; i++)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(vector[i]), std::bit_cast<std::uint32_t>(scalar[i]))
            << "window " << i;
      for (int i = windows; i < n; i++) ASSERT_EQ(vector[i], 1.0f) << "written past the windows";
      std::vector<double> powers(n, -1.0);
      auto run = wide ? powersOfTwoAvx512 : powersOfTwoAvx2;
      const double sum = run(vector.data(), windows, shift, powers.data());
      for (int i = 0; i < windows; i++) ASSERT_EQ(powers[i], scalarPowers[i]) << "window " << i;
      for (int i = windows; i < n; i++) ASSERT_EQ(powers[i], -1.0) << "written past the windows";
      ASSERT_NEAR(sum, scalarSum, 1e-14 * scalarSum);
      ASSERT_EQ(run(vector.data(), windows, shift, nullptr), sum);
    }
  }
}

// The power of two against the exact one over its whole range, and 0 below
// 2^-125, for -infinity and NaN.
TEST(FastWeights, PowerOfTwoKeepsItsBound) {
  for (float y = -125.0f; y <= 0.0f; y += 0.001953125f * 3.1f) {
    const double exact = std::exp2(static_cast<double>(y));
    ASSERT_NEAR(powerOfTwo(y) / exact, 1.0, 5e-7) << y;
  }
  EXPECT_EQ(powerOfTwo(-125.01f), 0.0f);
  EXPECT_EQ(powerOfTwo(-INFINITY), 0.0f);
  EXPECT_EQ(powerOfTwo(NAN), 0.0f);
  EXPECT_EQ(powerOfTwo(0.0f), 1.0f);
}

// A motif whose columns spread too far for the integer sums, or that holds
// a frequency of 0, is refused (the double-precision path takes it).
TEST(FastWeights, QuantisingRefusesWhatItCannotHold) {
  std::vector<std::int32_t> pairs(pairTableSize(2)), columns(columnTableSize(2));
  logOddsMotif m;
  std::vector<double> f = {0, -1, -2, -3, -1, 0, -1, -1};
  ASSERT_TRUE(quantiseMotif(f.data(), 2, pairs.data(), columns.data(), m));
  EXPECT_EQ(m.scale, 24);
  EXPECT_EQ(m.offset, 0.0);
  EXPECT_EQ(pairs[1 + 4 * 2], -(1 << 24) - (1 << 24));  // base 1 then base 2
  f[3] = -INFINITY;
  EXPECT_FALSE(quantiseMotif(f.data(), 2, pairs.data(), columns.data(), m));
  f[3] = -0x1p23;
  EXPECT_FALSE(quantiseMotif(f.data(), 2, pairs.data(), columns.data(), m));
}

// A store of random sequences with N runs, both strands, a background of
// order 2, for motifs up to the maximum width.
struct storeCase {
  structForAllConstants allCons;
  FASTA X;
};

storeCase randomStore(int sequences, int length, unsigned int seed) {
  storeCase s;
  s.allCons = testsupport::smallSettings(2, 1, 1, 1, 10, kMaxWidth);
  std::mt19937 rng(seed);
  std::vector<std::string> seqs;
  for (int i = 0; i < sequences; i++)
    seqs.push_back(testsupport::randomDNA(rng, length - static_cast<int>(rng() % 40), 0.004));
  s.X = testsupport::storeFromSequences(seqs, s.allCons);
  return s;
}

// Counts of pseudo + whole numbers of sites: about `sites` per column,
// skewed towards one base so that windows differ.
void randomCounts(countStruct &motif, int w, int sites, double pseudo, std::mt19937 &rng) {
  motif.w = w;
  motif.total = 4 * pseudo + sites;
  for (int j = 0; j < w; j++) {
    int left = sites;
    for (int b = 0; b < 3; b++) {
      const int c = static_cast<int>(rng() % (left + 1));
      motif.counts[b][j] = pseudo + c;
      left -= c;
    }
    motif.counts[3][j] = pseudo + left;
  }
}

// The exact weights, from long double logarithms: every slot's log2 weight
// (windows at P_motif / P_back, no site at probN / probY) and log2 window
// background, the largest log2 weight and the normalised weights.
struct exactWeights {
  std::vector<double> log2Weight, log2Back, probs;
  double shift = -INFINITY;
};

// The normalised weights and the shift from the log2 weights.
void normalise(exactWeights &e) {
  e.shift = -INFINITY;
  for (double l : e.log2Weight) e.shift = std::max(e.shift, l);
  const std::size_t slots = e.log2Weight.size();
  std::vector<long double> scaled(slots);
  long double sum = 0;
  for (std::size_t i = 0; i < slots; i++)
    sum += scaled[i] = std::exp2(static_cast<long double>(e.log2Weight[i]) - e.shift);
  e.probs.resize(slots);
  for (std::size_t i = 0; i < slots; i++) e.probs[i] = static_cast<double>(scaled[i] / sum);
}

exactWeights exactSiteWeights(const FASTA &X, int seq, const countStruct &motif, double probY,
                              double probN, const std::vector<startInterval> &blocked = {}) {
  const int n = X.length[seq], w = motif.w;
  exactWeights e;
  e.log2Weight.assign(n + 1, -INFINITY);
  e.log2Back.assign(n, 0);
  for (int i = 0; i + w <= n; i++) {
    if (X.noN[seq][i] < w) continue;
    bool out = false;
    for (const startInterval &b : blocked) out = out || (b.lo <= i && i <= b.hi);
    if (out) continue;
    long double l = 0, b = 0;
    for (int j = 0; j < w; j++) {
      l += std::log2(static_cast<long double>(motif.counts[X.seq[seq][i + j]][j]) / motif.total);
      b += std::log2(static_cast<long double>(X.back[seq][i + j]));
    }
    e.log2Weight[i] = static_cast<double>(l - b);
    e.log2Back[i] = static_cast<double>(b);
  }
  e.log2Weight[n] = probN > 0 ? std::log2(probN / probY) : -INFINITY;
  normalise(e);
  return e;
}

// The relative bounds on the normalised weights (see the top of this file):
// each window's own, d[i], and through the sum, D = sum of p[i] d[i]; slot
// i keeps (1 + d[i]) / (1 - D) - 1. The no-site weight, computed in double
// from the same shift, carries no error of its own.
std::vector<double> normalisedBounds(const countStruct &motif, const exactWeights &e,
                                     double &sumBound) {
  std::vector<double> f(4 * motif.w);
  for (int j = 0; j < motif.w; j++)
    for (int b = 0; b < 4; b++) f[4 * j + b] = std::log2(motif.counts[b][j] / motif.total);
  std::vector<std::int32_t> pairs(pairTableSize(motif.w)), columns(columnTableSize(motif.w));
  logOddsMotif m;
  EXPECT_TRUE(quantiseMotif(f.data(), motif.w, pairs.data(), columns.data(), m));
  const int n = static_cast<int>(e.log2Back.size());
  std::vector<double> d(n + 1, 0.0);
  sumBound = 0;
  for (int i = 0; i < n; i++) {
    const double x = e.log2Weight[i];
    if (!std::isfinite(x)) continue;
    const double part = x - m.offset + e.log2Back[i];  // the column scores' share
    const double log2Error =
        motif.w * std::ldexp(1.0, -(m.scale + 1)) +
        (2 * std::fabs(part) + 2 * std::fabs(m.offset) + std::fabs(e.log2Back[i]) + std::fabs(x) +
         std::fabs(x - e.shift)) * 0x1p-24;
    d[i] = std::expm1(log2Error * std::numbers::ln2 + 5e-7 + 1e-12);
    sumBound += e.probs[i] * d[i];
  }
  std::vector<double> bounds(n + 1);
  for (int i = 0; i <= n; i++) bounds[i] = (1 + d[i]) / (1 - sumBound) - 1;
  return bounds;
}

// At every width up to the maximum, few sites and many (total^w overflows a
// double from width 100 with 2,000 sites), no-site weights from 2^-30 to
// 2^30 of the best window's: every normalised weight keeps its bound, the
// no-site slot's too.
TEST(FastWeights, SiteWeightsKeepTheBound) {
  storeCase s = randomStore(3, 320, 8);
  modelStruct model = initializeNullModel(s.X, s.allCons);
  countStruct &motif = model.motifs[0];
  runWorkspace run;
  std::mt19937 rng(12);
  std::vector<double> weights;
  long windowsCompared = 0;
  for (int w = 1; w <= kMaxWidth; w++) {
    const int seq = w % s.X.num, n = s.X.length[seq];
    const int sites = w % 3 == 0 ? 2000 : 1 + static_cast<int>(rng() % 60);
    randomCounts(motif, w, sites, s.allCons.pseudo, rng);
    // The no-site weight from 2^-30 to 2^30 times the best window's (some
    // widths find no window free of N in the sequence).
    const double probY = 0.5 / n;
    const double best = exactSiteWeights(s.X, seq, motif, probY, 0).shift;
    const double probN =
        probY * std::exp2((std::isfinite(best) ? best : 0) + static_cast<int>(rng() % 61) - 30);
    weights.assign(n + 1, -1.0);
    double sum = 0;
    ASSERT_TRUE(fastSiteWeights(s.X, model, 0, seq, probY, probN, s.allCons.pseudo,
                                weights.data(), run, sum))
        << "width " << w;
    const exactWeights exact = exactSiteWeights(s.X, seq, motif, probY, probN);
    double sumBound;
    const std::vector<double> bounds = normalisedBounds(motif, exact, sumBound);
    for (int i = 0; i <= n; i++) {
      const double p = weights[i] / sum, q = exact.probs[i];
      ASSERT_TRUE(std::isfinite(weights[i]) && weights[i] >= 0 && weights[i] <= 1) << weights[i];
      if (q < 0x1p-120) {
        ASSERT_LE(p, 0x1p-119) << "width " << w << " slot " << i;
        continue;
      }
      ASSERT_LE(std::fabs(p / q - 1), bounds[i]) << "width " << w << " slot " << i;
      if (i < n) windowsCompared++;
    }
  }
  EXPECT_GT(windowsCompared, 5000);  // not only the no-site slot
}

void expectClose(double fast, double plain, double bound, int w) {
  if (std::isinf(plain))
    EXPECT_EQ(fast, plain) << "width " << w;
  else
    EXPECT_NEAR(fast, plain, bound) << "width " << w;
}

// The sum of window ratios: within the bound of the plain sum at every
// width, windows left out by intervals (the largest among them), nothing
// left (no window fits, or all are out) and a count of 0, which the plain
// sum takes.
TEST(FastWeights, RatioSumKeepsTheBound) {
  storeCase s = randomStore(2, 300, 9);
  modelStruct model = initializeNullModel(s.X, s.allCons);
  countStruct &motif = model.motifs[0];
  runWorkspace run;
  std::mt19937 rng(13);
  const double pseudo = s.allCons.pseudo;
  for (int w = 1; w <= kMaxWidth; w++) {
    const int seq = w % 2;
    randomCounts(motif, w, w % 4 == 0 ? 1500 : 30, pseudo, rng);
    const exactWeights exact = exactSiteWeights(s.X, seq, motif, 1.0, 0.0);
    double sumBound;
    normalisedBounds(motif, exact, sumBound);
    // The sum carries at most the weights' mean relative error.
    const double bound = -std::log1p(-sumBound) + 1e-12;
    expectClose(logWindowRatioSum(s.X, seq, motif, pseudo, run),
                logWindowRatioSumPlain(s.X, seq, motif), bound, w);
    // Windows left out, the best among them, so the shift must be found
    // again.
    const int windows = s.X.length[seq] - w + 1;
    const int best = static_cast<int>(std::max_element(exact.probs.begin(), exact.probs.end()) -
                                      exact.probs.begin());
    const std::vector<startInterval> out = {
        {-5, 3}, {windows / 2, windows / 2 + 7}, {windows - 2, windows + 9}, {best, best}};
    normalisedBounds(motif, exactSiteWeights(s.X, seq, motif, 1.0, 0.0, out), sumBound);
    expectClose(logWindowRatioSum(s.X, seq, motif, pseudo, run, out.data(), 4),
                logWindowRatioSumPlain(s.X, seq, motif, out.data(), 4),
                -std::log1p(-sumBound) + 1e-12, w);
  }
  motif.w = 10;
  const startInterval all = {0, s.X.length[0]};
  EXPECT_EQ(logWindowRatioSum(s.X, 0, motif, pseudo, run, &all, 1), -INFINITY);
  const FASTA tiny = testsupport::storeFromSequences({"ACGTAC"}, s.allCons);
  motif.w = tiny.length[0] + 1;
  EXPECT_EQ(logWindowRatioSum(tiny, 0, motif, pseudo, run), -INFINITY);
  motif.w = 10;
  motif.counts[2][4] = 0;
  EXPECT_EQ(logWindowRatioSum(s.X, 0, motif, pseudo, run), logWindowRatioSumPlain(s.X, 0, motif));
}

// Chi-square of observed slot counts against the exact probabilities,
// slots expected fewer than five times pooled; false when the statistic
// passes the quantile of chance 1e-6 (Wilson and Hilferty's approximation).
bool chiSquareHolds(const std::vector<double> &probs, const std::vector<double> &frequencies,
                    int draws, double &statistic, int &freedom) {
  double pooledExpected = 0, pooledObserved = 0;
  statistic = 0;
  int bins = 0;
  for (std::size_t i = 0; i < probs.size(); i++) {
    const double expected = probs[i] * draws, observed = frequencies[i] * draws;
    if (expected < 5) {
      pooledExpected += expected;
      pooledObserved += observed;
      continue;
    }
    statistic += (observed - expected) * (observed - expected) / expected;
    bins++;
  }
  if (pooledExpected > 0) {
    statistic += (pooledObserved - pooledExpected) * (pooledObserved - pooledExpected) /
                 std::max(pooledExpected, 1.0);
    bins++;
  }
  freedom = std::max(bins - 1, 1);
  const double k = freedom, z = 4.75;
  const double quantile = k * std::pow(1 - 2 / (9 * k) + z * std::sqrt(2 / (9 * k)), 3);
  return statistic <= quantile;
}

// The draw with the fast weights: a small store on both strands with N
// codes, sites on the reverse strand and over other sites, temp; and a
// motif 200 wide with 2,000 sites. Slot frequencies against the exact
// probabilities, seeds printed.
TEST(FastWeights, SiteDrawSamplesTheExactDistribution) {
  auto allCons = testsupport::smallSettings(2, 2, 1, 2, 3, 10);
  allCons.fastWeights = 1;
  FASTA X = testsupport::storeFromSequences(
      {"ACGTTAGNCA", "ACGAAT", "TCGAGG", "ACCATGT", "GGCATTA"}, allCons);
  std::vector<std::vector<int>> z = {{17, 4}, {0, -1}, {1, -1}, {0, 3}, {-1, 1}};
  const modelStruct start = modelFromStarts(X, allCons, z, {0, 0, 1, 0, 0});
  struct row {
    int mot, seq;
    double temp;
    unsigned int seed;
  } rows[] = {{0, 0, 1.0, 99}, {0, 4, 1.0, 100}, {1, 0, 2.5, 101}, {0, 2, 1.0, 102}};
  const int draws = 40000;
  for (const row &r : rows) {
    SCOPED_TRACE("motif " + std::to_string(r.mot) + " seq " + std::to_string(r.seq) + ", seed " +
                 std::to_string(r.seed));
    const std::vector<double> probs =
        testsupport::referenceSiteProbabilities(X, start, r.mot, r.seq, r.temp, allCons);
    modelStruct model = makeACopyOfModel(start);
    runWorkspace run(r.seed);
    std::vector<double> frequencies(X.length[r.seq] + 1, 0);
    for (int d = 0; d < draws; d++) {
      justCopyModel(start, model);
      samplezAO(X, model, r.mot, r.seq, r.temp, allCons, run);
      const int at = model.z[r.seq][r.mot];
      frequencies[at < 0 ? X.length[r.seq] : at] += 1.0 / draws;
    }
    ASSERT_EQ(checkConsistency(X, model, allCons), 1);
    ASSERT_EQ(run.fast.pairCodesOf, X.seq[r.seq].data()) << "the draw did not take the fast weights";
    double statistic;
    int freedom;
    EXPECT_TRUE(chiSquareHolds(probs, frequencies, draws, statistic, freedom))
        << "chi-square " << statistic << " on " << freedom << " degrees of freedom";
  }
}

TEST(FastWeights, WideSiteDrawSamplesTheExactDistribution) {
  const int sites = 2000, width = kMaxWidth, length = 230;
  auto allCons = testsupport::smallSettings(2, 1, 1, 2, width, width);
  allCons.fastWeights = 1;
  allCons.backorder = 0;
  std::mt19937 rng(2025);
  std::vector<std::string> seqs;
  for (int i = 0; i < sites + 2; i++) seqs.push_back(testsupport::randomDNA(rng, length));
  std::vector<std::vector<int>> z(seqs.size(), std::vector<int>{-1});
  for (int i = 2; i < sites + 2; i++) z[i][0] = static_cast<int>(rng() % (length - width + 1));
  // Sequence 0 alone in program 1: the no-site slot gets a real share.
  std::vector<int> I(seqs.size(), 0);
  I[0] = 1;
  FASTA X = testsupport::storeFromSequences(seqs, allCons);
  const modelStruct start = modelFromStarts(X, allCons, z, I);
  ASSERT_TRUE(std::isinf(std::pow(start.motifs[0].total, double(width))));
  const std::vector<double> probs =
      testsupport::referenceSiteProbabilities(X, start, 0, 0, 1.0, allCons);
  ASSERT_GT(probs.back(), 0.01);
  ASSERT_LT(probs.back(), 0.99);
  const unsigned int seed = 5;
  SCOPED_TRACE("seed " + std::to_string(seed));
  const int draws = 6000;
  modelStruct model = makeACopyOfModel(start);
  runWorkspace run(seed);
  std::vector<double> frequencies(X.length[0] + 1, 0);
  for (int d = 0; d < draws; d++) {
    justCopyModel(start, model);
    samplezAO(X, model, 0, 0, 1.0, allCons, run);
    frequencies[model.z[0][0] < 0 ? X.length[0] : model.z[0][0]] += 1.0 / draws;
  }
  ASSERT_EQ(run.fast.pairCodesOf, X.seq[0].data()) << "the draw did not take the fast weights";
  double statistic;
  int freedom;
  EXPECT_TRUE(chiSquareHolds(probs, frequencies, draws, statistic, freedom))
      << "chi-square " << statistic << " on " << freedom << " degrees of freedom";
}

}  // namespace
