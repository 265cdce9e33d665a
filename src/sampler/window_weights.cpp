// The plain window weights, scalar and AVX2, and the choice between them.
#include "sampler/window_weights.h"

#include <algorithm>

#include "common/simd.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Frequency products of K neighbouring windows whose codes start at c.
template <int K>
void frequencyProducts(const double *freq, const unsigned char *c, int w, double *out) {
  double even[K], odd[K];
  for (int l = 0; l < K; l++) even[l] = odd[l] = 1;
  int j = 0;
  for (; j + 1 < w; j += 2) {
    const double *f = freq + 4 * j;
    for (int l = 0; l < K; l++) {
      even[l] *= f[c[j + l]];
      odd[l] *= f[4 + c[j + 1 + l]];
    }
  }
  if (j < w)
    for (int l = 0; l < K; l++) even[l] *= freq[4 * j + c[j + l]];
  for (int l = 0; l < K; l++) out[l] = even[l] * odd[l];
}

// Weighs usable window i from its frequency product p; the caller adds the
// weight to its sum.
inline double weigh(const windowInputs &in, int i, double p, double *weights, windowSums &s) {
  const double b = in.back[i];
  double weight = 0;
  // A tiny background product (0 included: the window table's own product
  // may still be positive) is settled by the caller's log path.
  if (b < kTinyBack) {
    s.plainHolds = false;
  } else {
    weight = p / b;
    if (p < kTinyProduct) s.missing += kTinyProduct / b;
  }
  weights[i] = weight;
  return weight;
}

inline bool fourUsable(const windowInputs &in, int i) {
  const int w = in.w;
  return i + 3 < in.windows && in.noN[i] >= w && in.noN[i + 1] >= w && in.noN[i + 2] >= w &&
         in.noN[i + 3] >= w;
}

// Window i on its own; its weight goes to the sum of single windows.
inline void weighSingle(const windowInputs &in, int i, double *weights, windowSums &s,
                        double &singles) {
  if (in.noN[i] < in.w) {
    weights[i] = 0;
    return;
  }
  double p;
  frequencyProducts<1>(in.freq, in.codes + i, in.w, &p);
  singles += weigh(in, i, p, weights, s);
}

// The sum of the weights: four lanes, lane l adding window l of every group
// of four in position order, and the windows weighed alone in their own
// sum, put together in this order. Both paths add the same numbers in the
// same order, so they give the same bits; unlike one running sum, the lanes
// do not wait on one another.
inline double laneTotal(const double lanes[4], double singles) {
  return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + singles;
}

}  // namespace

windowSums weighWindowsScalar(const windowInputs &in, double *weights) {
  windowSums s;
  double lanes[4] = {0, 0, 0, 0}, singles = 0;
  int i = 0;
  while (i < in.windows) {
    if (fourUsable(in, i)) {
      double p[4];
      frequencyProducts<4>(in.freq, in.codes + i, in.w, p);
      for (int l = 0; l < 4; l++) lanes[l] += weigh(in, i + l, p[l], weights, s);
      i += 4;
    } else {
      weighSingle(in, i++, weights, s, singles);
    }
  }
  s.sum = laneTotal(lanes, singles);
  return s;
}

void windowBackgroundProductsScalar(const double *back, int w, int windows, double *products) {
  int i = 0;
  for (; i + 3 < windows; i += 4) backgroundProducts<4>(back + i, w, products + i);
  for (; i < windows; i++) backgroundProducts<1>(back + i, w, products + i);
}

void windowBackgroundProductsOfWidthsScalar(const double *back, int n, const int *widths,
                                            int count, double *const *products) {
  for (int k = 0; k < count; k++)
    windowBackgroundProductsScalar(back, widths[k], std::max(n - widths[k] + 1, 0), products[k]);
}

void columnFrequenciesScalar(const double *const counts[4], double total, int w, double *freq) {
  for (int j = 0; j < w; j++)
    for (int b = 0; b < 4; b++) {
      const double c = counts[b][j];
      freq[4 * j + b] = c <= 0 ? 0.0 : c / total;
    }
}

void clearUnusableWindowsScalar(const std::uint8_t *noN, int w, int windows, double *products) {
  for (int i = 0; i < windows; i++)
    if (noN[i] < w) products[i] = 0;
}

void fillPairCodes(const unsigned char *codes, int n, std::uint64_t *pairCodes) {
  for (int i = 0; i < n; i++) {
    const std::uint64_t c = codes[i];
    pairCodes[i] = (2 * c) | ((2 * c + 1) << 32);
  }
}

#if defined(__x86_64__)

namespace {

// Column j's four frequencies, picked for four windows by their codes: the
// pair codes select the two halves of each lane's double.
__attribute__((target("avx2"))) inline __m256d columnFactors(const windowInputs &in, int i,
                                                             int j) {
  const __m256 column = _mm256_castpd_ps(_mm256_loadu_pd(in.freq + 4 * j));
  const __m256i picks =
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in.pairCodes + i + j));
  return _mm256_castps_pd(_mm256_permutevar8x32_ps(column, picks));
}

// The frequency products of G groups of four neighbouring windows from
// window i on, the groups' chains interleaved to keep the multiplier busy.
template <int G>
__attribute__((target("avx2"))) inline void groupProducts(const windowInputs &in, int i,
                                                          __m256d *p) {
  __m256d even[G], odd[G];
  for (int g = 0; g < G; g++) even[g] = odd[g] = _mm256_set1_pd(1.0);
  int j = 0;
  for (; j + 1 < in.w; j += 2)
    for (int g = 0; g < G; g++) {
      even[g] = _mm256_mul_pd(even[g], columnFactors(in, i + 4 * g, j));
      odd[g] = _mm256_mul_pd(odd[g], columnFactors(in, i + 4 * g, j + 1));
    }
  if (j < in.w)
    for (int g = 0; g < G; g++) even[g] = _mm256_mul_pd(even[g], columnFactors(in, i + 4 * g, j));
  for (int g = 0; g < G; g++) p[g] = _mm256_mul_pd(even[g], odd[g]);
}

// Weighs the four windows from i on from their frequency products and adds
// them to the lanes.
__attribute__((target("avx2"))) inline void weighGroup(const windowInputs &in, int i, __m256d p,
                                                       double *weights, windowSums &s,
                                                       __m256d &lanes) {
  const __m256d b = _mm256_loadu_pd(in.back + i);
  const __m256d unusual = _mm256_or_pd(_mm256_cmp_pd(b, _mm256_set1_pd(kTinyBack), _CMP_LT_OQ),
                                       _mm256_cmp_pd(p, _mm256_set1_pd(kTinyProduct), _CMP_LT_OQ));
  if (_mm256_movemask_pd(unusual) == 0) {
    _mm256_storeu_pd(weights + i, _mm256_div_pd(p, b));
  } else {
    double products[4];
    _mm256_storeu_pd(products, p);
    for (int l = 0; l < 4; l++) weigh(in, i + l, products[l], weights, s);
  }
  lanes = _mm256_add_pd(lanes, _mm256_loadu_pd(weights + i));
}

// The background products of G groups of four windows from window i on.
template <int G>
__attribute__((target("avx2"))) inline void groupBackgrounds(const double *back, int w, int i,
                                                             double *products) {
  __m256d even[G], odd[G];
  for (int g = 0; g < G; g++) even[g] = odd[g] = _mm256_set1_pd(1.0);
  int j = 0;
  for (; j + 1 < w; j += 2)
    for (int g = 0; g < G; g++) {
      even[g] = _mm256_mul_pd(even[g], _mm256_loadu_pd(back + i + 4 * g + j));
      odd[g] = _mm256_mul_pd(odd[g], _mm256_loadu_pd(back + i + 4 * g + j + 1));
    }
  if (j < w)
    for (int g = 0; g < G; g++)
      even[g] = _mm256_mul_pd(even[g], _mm256_loadu_pd(back + i + 4 * g + j));
  for (int g = 0; g < G; g++) _mm256_storeu_pd(products + i + 4 * g, _mm256_mul_pd(even[g], odd[g]));
}

// Column j's four frequencies for eight windows: the pair codes pick the
// two halves of each lane's double from the column's eight floats.
CISPROG_TARGET_AVX512 inline __m512d columnFactors8(const windowInputs &in, __m512 column,
                                                   int i, int j) {
  const __m512i picks = _mm512_loadu_si512(in.pairCodes + i + j);
  // The masked forms with every lane written: the plain ones trip a false
  // uninitialised-value warning of g++ 12.
  return _mm512_castps_pd(_mm512_mask_permutexvar_ps(column, 0xffff, picks, column));
}

// The frequency products of G groups of eight neighbouring windows from
// window i on, each lane in the chains of the other paths.
template <int G>
CISPROG_TARGET_AVX512 inline void groupProducts8(const windowInputs &in, int i, __m512d *p) {
  __m512d even[G], odd[G];
  for (int g = 0; g < G; g++) even[g] = odd[g] = _mm512_set1_pd(1.0);
  int j = 0;
  for (; j + 1 < in.w; j += 2) {
    const __m512 evenColumn = _mm512_castps256_ps512(_mm256_loadu_ps(
        reinterpret_cast<const float *>(in.freq + 4 * j)));
    const __m512 oddColumn = _mm512_castps256_ps512(_mm256_loadu_ps(
        reinterpret_cast<const float *>(in.freq + 4 * j + 4)));
    for (int g = 0; g < G; g++) {
      even[g] = _mm512_mul_pd(even[g], columnFactors8(in, evenColumn, i + 8 * g, j));
      odd[g] = _mm512_mul_pd(odd[g], columnFactors8(in, oddColumn, i + 8 * g, j + 1));
    }
  }
  if (j < in.w) {
    const __m512 column = _mm512_castps256_ps512(_mm256_loadu_ps(
        reinterpret_cast<const float *>(in.freq + 4 * j)));
    for (int g = 0; g < G; g++)
      even[g] = _mm512_mul_pd(even[g], columnFactors8(in, column, i + 8 * g, j));
  }
  for (int g = 0; g < G; g++) p[g] = _mm512_mul_pd(even[g], odd[g]);
}

// The halves of a register (by the zero-masked extract, for the same reason).
CISPROG_TARGET_AVX512 inline __m256d lowerHalf(__m512d v) {
  return _mm512_maskz_extractf64x4_pd(0xf, v, 0);
}
CISPROG_TARGET_AVX512 inline __m256d upperHalf(__m512d v) {
  return _mm512_maskz_extractf64x4_pd(0xf, v, 1);
}

// Weighs the eight windows from i on as two groups of four, in order.
CISPROG_TARGET_AVX512 inline void weighGroup8(const windowInputs &in, int i, __m512d p,
                                              double *weights, windowSums &s, __m256d &lanes) {
  const __m512d b = _mm512_loadu_pd(in.back + i);
  const __mmask8 unusual = _mm512_cmp_pd_mask(b, _mm512_set1_pd(kTinyBack), _CMP_LT_OQ) |
                           _mm512_cmp_pd_mask(p, _mm512_set1_pd(kTinyProduct), _CMP_LT_OQ);
  if (unusual == 0) {
    const __m512d w = _mm512_div_pd(p, b);
    _mm512_storeu_pd(weights + i, w);
    lanes = _mm256_add_pd(lanes, lowerHalf(w));
    lanes = _mm256_add_pd(lanes, upperHalf(w));
  } else {
    weighGroup(in, i, lowerHalf(p), weights, s, lanes);
    weighGroup(in, i + 4, upperHalf(p), weights, s, lanes);
  }
}

// The background products of G groups of eight windows from window i on.
template <int G>
CISPROG_TARGET_AVX512 inline void groupBackgrounds8(const double *back, int w, int i,
                                                    double *products) {
  __m512d even[G], odd[G];
  for (int g = 0; g < G; g++) even[g] = odd[g] = _mm512_set1_pd(1.0);
  int j = 0;
  for (; j + 1 < w; j += 2)
    for (int g = 0; g < G; g++) {
      even[g] = _mm512_mul_pd(even[g], _mm512_loadu_pd(back + i + 8 * g + j));
      odd[g] = _mm512_mul_pd(odd[g], _mm512_loadu_pd(back + i + 8 * g + j + 1));
    }
  if (j < w)
    for (int g = 0; g < G; g++)
      even[g] = _mm512_mul_pd(even[g], _mm512_loadu_pd(back + i + 8 * g + j));
  for (int g = 0; g < G; g++)
    _mm512_storeu_pd(products + i + 8 * g, _mm512_mul_pd(even[g], odd[g]));
}

}  // namespace

CISPROG_TARGET_AVX512 void windowBackgroundProductsAvx512(const double *back, int w,
                                                          int windows, double *products) {
  int i = 0;
  for (; i + 15 < windows; i += 16) groupBackgrounds8<2>(back, w, i, products);
  for (; i + 7 < windows; i += 8) groupBackgrounds8<1>(back, w, i, products);
  for (; i + 3 < windows; i += 4) groupBackgrounds<1>(back, w, i, products);
  for (; i < windows; i++) backgroundProducts<1>(back + i, w, products + i);
}

namespace {

// The products of every width for G groups of eight windows from window i
// on: columns two at a time into the even and odd chains, each width's
// product taken as soon as its last column is in.
template <int G>
CISPROG_TARGET_AVX512 inline void groupBackgroundsOfWidths(const double *back, int i,
                                                           const int *widths, int count,
                                                           double *const *products) {
  __m512d even[G], odd[G];
  for (int g = 0; g < G; g++) even[g] = odd[g] = _mm512_set1_pd(1.0);
  const int widest = widths[count - 1];
  int k = 0;
  for (int j = 0; j < widest; j += 2) {
    for (int g = 0; g < G; g++) even[g] = _mm512_mul_pd(even[g], _mm512_loadu_pd(back + i + 8 * g + j));
    if (widths[k] == j + 1) {
      for (int g = 0; g < G; g++)
        _mm512_storeu_pd(products[k] + i + 8 * g, _mm512_mul_pd(even[g], odd[g]));
      if (++k == count) return;
    }
    for (int g = 0; g < G; g++)
      odd[g] = _mm512_mul_pd(odd[g], _mm512_loadu_pd(back + i + 8 * g + j + 1));
    if (widths[k] == j + 2) {
      for (int g = 0; g < G; g++)
        _mm512_storeu_pd(products[k] + i + 8 * g, _mm512_mul_pd(even[g], odd[g]));
      if (++k == count) return;
    }
  }
}

}  // namespace

CISPROG_TARGET_AVX512 void windowBackgroundProductsOfWidthsAvx512(const double *back, int n,
                                                                  const int *widths, int count,
                                                                  double *const *products) {
  if (count <= 0) return;
  // Windows that every width holds (the widest has fewest), eight at a time.
  const int common = std::max(n - widths[count - 1] + 1, 0);
  int i = 0;
  for (; i + 31 < common; i += 32) groupBackgroundsOfWidths<4>(back, i, widths, count, products);
  for (; i + 7 < common; i += 8) groupBackgroundsOfWidths<1>(back, i, widths, count, products);
  for (int k = 0; k < count; k++) {
    const int windows = std::max(n - widths[k] + 1, 0);
    if (windows > i)
      windowBackgroundProductsAvx512(back + i, widths[k], windows - i, products[k] + i);
  }
}

CISPROG_TARGET_AVX512 void columnFrequenciesAvx512(const double *const counts[4], double total,
                                                   int w, double *freq) {
  const __m512d T = _mm512_set1_pd(total);
  const __m512d zero = _mm512_setzero_pd();
  // Interleaves: base rows two by two, then the pairs into columns.
  const __m512i evens = _mm512_set_epi64(14, 6, 12, 4, 10, 2, 8, 0);
  const __m512i odds = _mm512_set_epi64(15, 7, 13, 5, 11, 3, 9, 1);
  const __m512i lowPairs = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
  const __m512i highPairs = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
  const __m512i lowHalves = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
  const __m512i highHalves = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
  int j = 0;
  for (; j + 7 < w; j += 8) {
    __m512d f[4];
    for (int b = 0; b < 4; b++) {
      const __m512d c = _mm512_loadu_pd(counts[b] + j);
      // Not "c <= 0" (a NaN count gives NaN, as the scalar path's division does).
      const __mmask8 divided = _mm512_cmp_pd_mask(c, zero, _CMP_NLE_UQ);
      f[b] = _mm512_maskz_div_pd(divided, c, T);
    }
    // ab0: A0 B0 A2 B2 A4 B4 A6 B6, ab1: A1 B1 A3 B3 ..., likewise cd0, cd1.
    const __m512d ab0 = _mm512_permutex2var_pd(f[0], evens, f[1]);
    const __m512d ab1 = _mm512_permutex2var_pd(f[0], odds, f[1]);
    const __m512d cd0 = _mm512_permutex2var_pd(f[2], evens, f[3]);
    const __m512d cd1 = _mm512_permutex2var_pd(f[2], odds, f[3]);
    // Columns 0, 2 | 4, 6 and 1, 3 | 5, 7, each A B C D.
    const __m512d even02 = _mm512_permutex2var_pd(ab0, lowPairs, cd0);
    const __m512d even46 = _mm512_permutex2var_pd(ab0, highPairs, cd0);
    const __m512d odd13 = _mm512_permutex2var_pd(ab1, lowPairs, cd1);
    const __m512d odd57 = _mm512_permutex2var_pd(ab1, highPairs, cd1);
    double *out = freq + 4 * j;
    _mm512_storeu_pd(out, _mm512_permutex2var_pd(even02, lowHalves, odd13));
    _mm512_storeu_pd(out + 8, _mm512_permutex2var_pd(even02, highHalves, odd13));
    _mm512_storeu_pd(out + 16, _mm512_permutex2var_pd(even46, lowHalves, odd57));
    _mm512_storeu_pd(out + 24, _mm512_permutex2var_pd(even46, highHalves, odd57));
  }
  const double *const rest[4] = {counts[0] + j, counts[1] + j, counts[2] + j, counts[3] + j};
  columnFrequenciesScalar(rest, total, w - j, freq + 4 * j);
}

CISPROG_TARGET_AVX512 void clearUnusableWindowsAvx512(const std::uint8_t *noN, int w,
                                                      int windows, double *products) {
  int i = 0;
  // The runs are bytes, capped above every width a motif takes.
  if (w <= 255) {
    const __m128i width = _mm_set1_epi8(static_cast<char>(w));
    for (; i + 15 < windows; i += 16) {
      const __m128i runs = _mm_loadu_si128(reinterpret_cast<const __m128i *>(noN + i));
      const __mmask16 unusable = _mm_cmplt_epu8_mask(runs, width);
      if (unusable == 0) continue;
      _mm512_mask_storeu_pd(products + i, static_cast<__mmask8>(unusable), _mm512_setzero_pd());
      _mm512_mask_storeu_pd(products + i + 8, static_cast<__mmask8>(unusable >> 8),
                            _mm512_setzero_pd());
    }
  }
  clearUnusableWindowsScalar(noN + i, w, windows - i, products + i);
}

CISPROG_TARGET_AVX512 windowSums weighWindowsAvx512(const windowInputs &in, double *weights) {
  windowSums s;
  __m256d lanes = _mm256_setzero_pd();
  double singles = 0;
  int i = 0;
  // The runs are bytes, capped above every width a motif takes.
  const bool byteWidth = in.w <= 255;
  const __m128i width = _mm_set1_epi8(static_cast<char>(byteWidth ? in.w : 255));
  while (i < in.windows) {
    // Sixteen usable windows in a row, told by one comparison, are four
    // groups of four as the scalar path makes them.
    if (byteWidth && i + 15 < in.windows &&
        _mm_cmpge_epu8_mask(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in.noN + i)),
                            width) == 0xffff) {
      __m512d p[2];
      groupProducts8<2>(in, i, p);
      weighGroup8(in, i, p[0], weights, s, lanes);
      weighGroup8(in, i + 8, p[1], weights, s, lanes);
      i += 16;
      continue;
    }
    if (!fourUsable(in, i)) {
      weighSingle(in, i++, weights, s, singles);
      continue;
    }
    if (!fourUsable(in, i + 4)) {
      __m256d p;
      groupProducts<1>(in, i, &p);
      weighGroup(in, i, p, weights, s, lanes);
      i += 4;
      continue;
    }
    __m512d p;
    groupProducts8<1>(in, i, &p);
    weighGroup8(in, i, p, weights, s, lanes);
    i += 8;
  }
  double lane[4];
  _mm256_storeu_pd(lane, lanes);
  s.sum = laneTotal(lane, singles);
  return s;
}

__attribute__((target("avx2"))) void windowBackgroundProductsAvx2(const double *back, int w,
                                                                  int windows, double *products) {
  int i = 0;
  for (; i + 7 < windows; i += 8) groupBackgrounds<2>(back, w, i, products);
  for (; i + 3 < windows; i += 4) groupBackgrounds<1>(back, w, i, products);
  for (; i < windows; i++) backgroundProducts<1>(back + i, w, products + i);
}

__attribute__((target("avx2"))) windowSums weighWindowsAvx2(const windowInputs &in,
                                                            double *weights) {
  windowSums s;
  __m256d lanes = _mm256_setzero_pd();
  double singles = 0;
  int i = 0;
  while (i < in.windows) {
    if (!fourUsable(in, i)) {
      weighSingle(in, i++, weights, s, singles);
      continue;
    }
    __m256d p[2];
    if (fourUsable(in, i + 4)) {
      groupProducts<2>(in, i, p);
      weighGroup(in, i, p[0], weights, s, lanes);
      weighGroup(in, i + 4, p[1], weights, s, lanes);
      i += 8;
    } else {
      groupProducts<1>(in, i, p);
      weighGroup(in, i, p[0], weights, s, lanes);
      i += 4;
    }
  }
  double lane[4];
  _mm256_storeu_pd(lane, lanes);
  s.sum = laneTotal(lane, singles);
  return s;
}

#else

windowSums weighWindowsAvx2(const windowInputs &in, double *weights) {
  return weighWindowsScalar(in, weights);
}

windowSums weighWindowsAvx512(const windowInputs &in, double *weights) {
  return weighWindowsScalar(in, weights);
}

void windowBackgroundProductsAvx512(const double *back, int w, int windows, double *products) {
  windowBackgroundProductsScalar(back, w, windows, products);
}

void clearUnusableWindowsAvx512(const std::uint8_t *noN, int w, int windows, double *products) {
  clearUnusableWindowsScalar(noN, w, windows, products);
}

void windowBackgroundProductsOfWidthsAvx512(const double *back, int n, const int *widths,
                                            int count, double *const *products) {
  windowBackgroundProductsOfWidthsScalar(back, n, widths, count, products);
}

void columnFrequenciesAvx512(const double *const counts[4], double total, int w, double *freq) {
  columnFrequenciesScalar(counts, total, w, freq);
}

void windowBackgroundProductsAvx2(const double *back, int w, int windows, double *products) {
  windowBackgroundProductsScalar(back, w, windows, products);
}

#endif

windowSums weighWindows(const windowInputs &in, double *weights) {
  if (avx512Chosen()) return weighWindowsAvx512(in, weights);
  return avx2Chosen() ? weighWindowsAvx2(in, weights) : weighWindowsScalar(in, weights);
}

void windowBackgroundProducts(const double *back, int w, int windows, double *products) {
  if (avx512Chosen())
    windowBackgroundProductsAvx512(back, w, windows, products);
  else if (avx2Chosen())
    windowBackgroundProductsAvx2(back, w, windows, products);
  else
    windowBackgroundProductsScalar(back, w, windows, products);
}

void windowBackgroundProductsOfWidths(const double *back, int n, const int *widths, int count,
                                      double *const *products) {
  if (avx512Chosen())
    windowBackgroundProductsOfWidthsAvx512(back, n, widths, count, products);
  else
    windowBackgroundProductsOfWidthsScalar(back, n, widths, count, products);
}

void clearUnusableWindows(const std::uint8_t *noN, int w, int windows, double *products) {
  if (avx512Chosen())
    clearUnusableWindowsAvx512(noN, w, windows, products);
  else
    clearUnusableWindowsScalar(noN, w, windows, products);
}

void columnFrequencies(const double *const counts[4], double total, int w, double *freq) {
  if (avx512Chosen())
    columnFrequenciesAvx512(counts, total, w, freq);
  else
    columnFrequenciesScalar(counts, total, w, freq);
}
