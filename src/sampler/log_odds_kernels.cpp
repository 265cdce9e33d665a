// The integer log-odds kernels, scalar, AVX2 and AVX-512, and the choice
// between them.
#include "sampler/log_odds_kernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "common/simd.h"

#if defined(__x86_64__)
// g++ 12 reports the deliberately undefined inputs inside the AVX-512
// intrinsics as uninitialised where they are inlined, so the two warnings
// are off for this file.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#endif

namespace {

constexpr float kMinusInfF = -std::numeric_limits<float>::infinity();
// Sums of column scores stay within this in size.
constexpr double kSumRange = 0x1p30;
constexpr int kFinestScale = 24, kCoarsestScale = 8;
// Powers below 2^kLowestPower are taken as 0.
constexpr float kLowestPower = -125.0f;
// Adding and subtracting 1.5 * 2^23 rounds a float of size below 2^22 to a
// whole number, to nearest with ties to even, the same on every path.
constexpr float kRounder = 12582912.0f;
// Taylor coefficients of 2^f = e^(f ln 2): (ln 2)^k / k!.
constexpr float kC1 = 0.693147180559945f, kC2 = 0.240226506959101f, kC3 = 0.0555041086648216f,
                kC4 = 0.00961812910762848f, kC5 = 0.00133335581464284f,
                kC6 = 0.000154035303933816f;

int tableCount(int w) { return (w + 1) / 2; }

// Window i's sum of column scores from the pair tables.
inline std::int32_t columnSum(const logOddsMotif &m, const logOddsSequence &s, int i) {
  std::int32_t sum = 0;
  const int tables = tableCount(m.w);
  for (int t = 0; t < tables; t++) sum += m.pairTables[16 * t + s.pairCodes[i + 2 * t]];
  return sum;
}

// The window's log2 ratio from its column sum, in the steps every path
// takes: the sum scaled (exactly) and offset, less the window's log2
// background, rounded once to single precision.
inline float ratioFromSum(const logOddsMotif &m, const logOddsSequence &s, int i,
                          std::int32_t sum) {
  const double step = std::ldexp(1.0, -m.scale);
  const double back = s.logBackSums[i + m.w] - s.logBackSums[i];
  return static_cast<float>((static_cast<double>(sum) * step + m.offset) - back);
}

inline float windowRatio(const logOddsMotif &m, const logOddsSequence &s, int i) {
  if (s.noN[i] < m.w) return kMinusInfF;
  return ratioFromSum(m, s, i, columnSum(m, s, i));
}

}  // namespace

bool quantiseMotif(const double *log2Freq, int w, std::int32_t *pairTables,
                   std::int32_t *columnTables, logOddsMotif &motif) {
  double spread = 0, offset = 0;
  for (int j = 0; j < w; j++) {
    const double *f = log2Freq + 4 * j;
    for (int b = 0; b < 4; b++)
      if (!std::isfinite(f[b])) return false;
    const double top = std::max(std::max(f[0], f[1]), std::max(f[2], f[3]));
    const double low = std::min(std::min(f[0], f[1]), std::min(f[2], f[3]));
    spread += top - low;
    offset += top;
  }
  int scale = kFinestScale;
  while (scale >= kCoarsestScale && std::ldexp(spread, scale) > kSumRange) scale--;
  if (scale < kCoarsestScale) return false;
  // Each column's scores go to its column table first, then pair up.
  for (int j = 0; j < w; j++) {
    const double *f = log2Freq + 4 * j;
    const double top = std::max(std::max(f[0], f[1]), std::max(f[2], f[3]));
    for (int b = 0; b < 4; b++) {
      const auto q = static_cast<std::int32_t>(std::nearbyint(std::ldexp(f[b] - top, scale)));
      columnTables[8 * j + b] = columnTables[8 * j + 4 + b] = q;
    }
  }
  for (int t = 0; t < tableCount(w); t++) {
    const std::int32_t *first = columnTables + 16 * t;
    const std::int32_t *second = 2 * t + 1 < w ? columnTables + 16 * t + 8 : nullptr;
    for (int c1 = 0; c1 < 4; c1++)
      for (int c0 = 0; c0 < 4; c0++)
        pairTables[16 * t + c0 + 4 * c1] = first[c0] + (second ? second[c1] : 0);
  }
  motif.w = w;
  motif.scale = scale;
  motif.offset = offset;
  motif.pairTables = pairTables;
  motif.columnTables = columnTables;
  return true;
}

void fillPairCodes32(const unsigned char *codes, int n, std::int32_t *pairCodes) {
  for (int p = 0; p < n; p++) {
    const int next = p + 1 < n ? codes[p + 1] & 3 : 0;
    pairCodes[p] = (codes[p] & 3) + 4 * next;
  }
}

float powerOfTwo(float y) {
  if (!(y >= kLowestPower)) return 0.0f;
  const float whole = (y + kRounder) - kRounder;
  const float f = y - whole;
  float p = kC6;
  p = p * f + kC5;
  p = p * f + kC4;
  p = p * f + kC3;
  p = p * f + kC2;
  p = p * f + kC1;
  p = p * f + 1.0f;
  const auto exponent = static_cast<std::uint32_t>(static_cast<std::int32_t>(whole) + 127) << 23;
  return p * std::bit_cast<float>(exponent);
}

float windowLog2RatiosScalar(const logOddsMotif &m, const logOddsSequence &s, float *ratios) {
  float top = kMinusInfF;
  for (int i = 0; i < s.windows; i++) {
    ratios[i] = windowRatio(m, s, i);
    top = std::max(top, ratios[i]);
  }
  return top;
}

double powersOfTwoScalar(const float *ratios, int count, float shift, double *weights) {
  double sum = 0;
  for (int i = 0; i < count; i++) {
    const double p = powerOfTwo(ratios[i] - shift);
    if (weights != nullptr) weights[i] = p;
    sum += p;
  }
  return sum;
}

#if defined(__x86_64__)

namespace {

// powerOfTwo on eight lanes, operation for operation.
__attribute__((target("avx2"))) inline __m256 powerOfTwo8(__m256 y) {
  const __m256 keep = _mm256_cmp_ps(y, _mm256_set1_ps(kLowestPower), _CMP_GE_OQ);
  y = _mm256_max_ps(y, _mm256_set1_ps(kLowestPower - 1));  // -inf and NaN to a harmless value
  const __m256 rounder = _mm256_set1_ps(kRounder);
  const __m256 whole = _mm256_sub_ps(_mm256_add_ps(y, rounder), rounder);
  const __m256 f = _mm256_sub_ps(y, whole);
  __m256 p = _mm256_set1_ps(kC6);
  for (float c : {kC5, kC4, kC3, kC2, kC1, 1.0f})
    p = _mm256_add_ps(_mm256_mul_ps(p, f), _mm256_set1_ps(c));
  const __m256i exponent =
      _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(whole), _mm256_set1_epi32(127)), 23);
  return _mm256_and_ps(_mm256_mul_ps(p, _mm256_castsi256_ps(exponent)), keep);
}

__attribute__((target("avx512f"))) inline __m512 powerOfTwo16(__m512 y) {
  const __mmask16 keep = _mm512_cmp_ps_mask(y, _mm512_set1_ps(kLowestPower), _CMP_GE_OQ);
  y = _mm512_max_ps(y, _mm512_set1_ps(kLowestPower - 1));
  const __m512 rounder = _mm512_set1_ps(kRounder);
  const __m512 whole = _mm512_sub_ps(_mm512_add_ps(y, rounder), rounder);
  const __m512 f = _mm512_sub_ps(y, whole);
  __m512 p = _mm512_set1_ps(kC6);
  for (float c : {kC5, kC4, kC3, kC2, kC1, 1.0f})
    p = _mm512_add_ps(_mm512_mul_ps(p, f), _mm512_set1_ps(c));
  const __m512i exponent =
      _mm512_slli_epi32(_mm512_add_epi32(_mm512_cvtps_epi32(whole), _mm512_set1_epi32(127)), 23);
  return _mm512_maskz_mov_ps(keep, _mm512_mul_ps(p, _mm512_castsi512_ps(exponent)));
}

// The ratios of four windows from i on from their column sums, as
// ratioFromSum computes them.
__attribute__((target("avx2"))) inline __m128 ratiosFromSums4(const logOddsMotif &m,
                                                              const logOddsSequence &s, int i,
                                                              __m128i sums) {
  const __m256d step = _mm256_set1_pd(std::ldexp(1.0, -m.scale));
  const __m256d back = _mm256_sub_pd(_mm256_loadu_pd(s.logBackSums + i + m.w),
                                     _mm256_loadu_pd(s.logBackSums + i));
  const __m256d motif =
      _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(sums), step), _mm256_set1_pd(m.offset));
  return _mm256_cvtpd_ps(_mm256_sub_pd(motif, back));
}

}  // namespace

__attribute__((target("avx2"))) float windowLog2RatiosAvx2(const logOddsMotif &m,
                                                           const logOddsSequence &s,
                                                           float *ratios) {
  __m256 top = _mm256_set1_ps(kMinusInfF);
  const __m256i wMinus1 = _mm256_set1_epi32(m.w - 1);
  int i = 0;
  for (; i + 8 <= s.windows; i += 8) {
    __m256i sum = _mm256_setzero_si256();
    for (int j = 0; j < m.w; j++) {
      // The low three bits of a pair code pick c[p] from the column's
      // doubled table.
      const __m256i codes =
          _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s.pairCodes + i + j));
      const __m256i table =
          _mm256_loadu_si256(reinterpret_cast<const __m256i *>(m.columnTables + 8 * j));
      sum = _mm256_add_epi32(sum, _mm256_permutevar8x32_epi32(table, codes));
    }
    const __m128 low = ratiosFromSums4(m, s, i, _mm256_castsi256_si128(sum));
    const __m128 high = ratiosFromSums4(m, s, i + 4, _mm256_extracti128_si256(sum, 1));
    const __m256 r = _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
    const __m256i noN = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s.noN + i));
    const __m256 usable = _mm256_castsi256_ps(_mm256_cmpgt_epi32(noN, wMinus1));
    const __m256 kept = _mm256_blendv_ps(_mm256_set1_ps(kMinusInfF), r, usable);
    _mm256_storeu_ps(ratios + i, kept);
    top = _mm256_max_ps(top, kept);
  }
  float lanes[8];
  _mm256_storeu_ps(lanes, top);
  float best = *std::max_element(lanes, lanes + 8);
  for (; i < s.windows; i++) {
    ratios[i] = windowRatio(m, s, i);
    best = std::max(best, ratios[i]);
  }
  return best;
}

__attribute__((target("avx512f"))) float windowLog2RatiosAvx512(const logOddsMotif &m,
                                                               const logOddsSequence &s,
                                                               float *ratios) {
  __m512 top = _mm512_set1_ps(kMinusInfF);
  const __m512i w = _mm512_set1_epi32(m.w);
  const __m512d step = _mm512_set1_pd(std::ldexp(1.0, -m.scale));
  const __m512d offset = _mm512_set1_pd(m.offset);
  const int tables = tableCount(m.w);
  for (int i = 0; i < s.windows; i += 16) {
    const int left = s.windows - i;
    const __mmask16 lanes = left >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << left) - 1);
    __m512i sum = _mm512_setzero_si512();
    for (int t = 0; t < tables; t++) {
      const __m512i codes = _mm512_maskz_loadu_epi32(lanes, s.pairCodes + i + 2 * t);
      const __m512i table = _mm512_loadu_si512(m.pairTables + 16 * t);
      sum = _mm512_add_epi32(sum, _mm512_permutexvar_epi32(codes, table));
    }
    // Each half of eight windows in double, as ratioFromSum does it.
    __m256 half[2];
    for (int h = 0; h < 2; h++) {
      const __mmask8 in = static_cast<__mmask8>(lanes >> (8 * h));
      const double *sums = s.logBackSums + i + 8 * h;
      const __m512d back =
          _mm512_sub_pd(_mm512_maskz_loadu_pd(in, sums + m.w), _mm512_maskz_loadu_pd(in, sums));
      const __m256i part = h == 0 ? _mm512_castsi512_si256(sum) : _mm512_extracti64x4_epi64(sum, 1);
      const __m512d motif = _mm512_add_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(part), step), offset);
      half[h] = _mm512_cvtpd_ps(_mm512_sub_pd(motif, back));
    }
    const __m512 r = _mm512_castpd_ps(_mm512_insertf64x4(
        _mm512_castpd256_pd512(_mm256_castps_pd(half[0])), _mm256_castps_pd(half[1]), 1));
    const __m512i noN = _mm512_maskz_loadu_epi32(lanes, s.noN + i);
    const __mmask16 usable = _mm512_cmpge_epi32_mask(noN, w) & lanes;
    const __m512 kept = _mm512_mask_blend_ps(usable, _mm512_set1_ps(kMinusInfF), r);
    _mm512_mask_storeu_ps(ratios + i, lanes, kept);
    top = _mm512_max_ps(top, kept);
  }
  return _mm512_reduce_max_ps(top);
}

__attribute__((target("avx2"))) double powersOfTwoAvx2(const float *ratios, int count,
                                                       float shift, double *weights) {
  __m256d sums[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
  const __m256 by = _mm256_set1_ps(shift);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 p = powerOfTwo8(_mm256_sub_ps(_mm256_loadu_ps(ratios + i), by));
    const __m256d low = _mm256_cvtps_pd(_mm256_castps256_ps128(p));
    const __m256d high = _mm256_cvtps_pd(_mm256_extractf128_ps(p, 1));
    if (weights != nullptr) {
      _mm256_storeu_pd(weights + i, low);
      _mm256_storeu_pd(weights + i + 4, high);
    }
    sums[0] = _mm256_add_pd(sums[0], low);
    sums[1] = _mm256_add_pd(sums[1], high);
  }
  double lanes[4];
  _mm256_storeu_pd(lanes, _mm256_add_pd(sums[0], sums[1]));
  const double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  return sum + powersOfTwoScalar(ratios + i, count - i, shift, weights ? weights + i : nullptr);
}

__attribute__((target("avx512f"))) double powersOfTwoAvx512(const float *ratios, int count,
                                                           float shift, double *weights) {
  __m512d sums[2] = {_mm512_setzero_pd(), _mm512_setzero_pd()};
  const __m512 by = _mm512_set1_ps(shift);
  for (int i = 0; i < count; i += 16) {
    const int left = count - i;
    const __mmask16 lanes = left >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << left) - 1);
    // Lanes past the end read -infinity, so their powers are 0.
    const __m512 r = _mm512_mask_loadu_ps(_mm512_set1_ps(kMinusInfF), lanes, ratios + i);
    const __m512 p = powerOfTwo16(_mm512_sub_ps(r, by));
    for (int h = 0; h < 2; h++) {
      const __m256 part = h == 0 ? _mm512_castps512_ps256(p)
                                 : _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(p), 1));
      const __m512d wide = _mm512_cvtps_pd(part);
      if (weights != nullptr)
        _mm512_mask_storeu_pd(weights + i + 8 * h, static_cast<__mmask8>(lanes >> (8 * h)), wide);
      sums[h] = _mm512_add_pd(sums[h], wide);
    }
  }
  return _mm512_reduce_add_pd(_mm512_add_pd(sums[0], sums[1]));
}

#else

float windowLog2RatiosAvx2(const logOddsMotif &m, const logOddsSequence &s, float *ratios) {
  return windowLog2RatiosScalar(m, s, ratios);
}
float windowLog2RatiosAvx512(const logOddsMotif &m, const logOddsSequence &s, float *ratios) {
  return windowLog2RatiosScalar(m, s, ratios);
}
double powersOfTwoAvx2(const float *ratios, int count, float shift, double *weights) {
  return powersOfTwoScalar(ratios, count, shift, weights);
}
double powersOfTwoAvx512(const float *ratios, int count, float shift, double *weights) {
  return powersOfTwoScalar(ratios, count, shift, weights);
}

#endif

float windowLog2Ratios(const logOddsMotif &m, const logOddsSequence &s, float *ratios) {
  switch (simdChosen()) {
    case simdLevel::avx512: return windowLog2RatiosAvx512(m, s, ratios);
    case simdLevel::avx2: return windowLog2RatiosAvx2(m, s, ratios);
    default: return windowLog2RatiosScalar(m, s, ratios);
  }
}

double powersOfTwo(const float *ratios, int count, float shift, double *weights) {
  switch (simdChosen()) {
    case simdLevel::avx512: return powersOfTwoAvx512(ratios, count, shift, weights);
    case simdLevel::avx2: return powersOfTwoAvx2(ratios, count, shift, weights);
    default: return powersOfTwoScalar(ratios, count, shift, weights);
  }
}
