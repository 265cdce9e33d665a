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

// Minus infinity marks a window that cannot hold a site. It enters through the background term of
// a window with too short a usable run, survives the addition of any finite motif score, can never
// raise the running maximum, and becomes a weight of exactly 0 when powers are taken.
constexpr float kMinusInfF = -std::numeric_limits<float>::infinity();
// Sums of column scores stay within this in size.
constexpr double kSumRange = 0x1p30;
// A scale is the number of fraction bits in a column score: at 24 one doubling is 16777216 steps,
// at 8 it is 256. Rounding costs at most half a step per column, so twenty columns at the coarsest
// scale are off by at most 20/512, about 0.04 doublings.
constexpr int kFinestScale = 24, kCoarsestScale = 8;
// Powers below 2^kLowestPower are taken as 0.
constexpr float kLowestPower = -125.0f;
// Adding and subtracting 1.5 * 2^23 rounds a float of size below 2^22 to a
// whole number, to nearest with ties to even, the same on every path; the
// sum's bits then hold that number over those of the constant.
constexpr float kRounder = 12582912.0f;
// The bit pattern of kRounder as a float. The two constants must change together, since powerOfTwo
// subtracts one from the bits of a sum made with the other.
constexpr std::int32_t kRounderBits = 0x4B400000;
// 2^f = 1 + f (kC1 + f (kC2 + ...)) for |f| <= 1/2, fitted to the relative
// error with the constant term held at 1.
constexpr float kC1 = 6.931470037e-01f, kC2 = 2.402224243e-01f, kC3 = 5.550733581e-02f,
                kC4 = 9.671512991e-03f, kC5 = 1.326472731e-03f;

// The number of column pairs, rounded up so that an odd last column gets a table of its own:
// widths 5 and 6 both need 3.
int tableCount(int w) { return (w + 1) / 2; }

// 2^e for a whole e of modest size, exactly, without a library call.
inline double powerOfTwoD(int e) {
  // Writes the biased exponent straight into the bits of a double with a zero mantissa, which
  // holds for e from -1022 to 1023. For e = -24 the exponent field is 999. The scales used here
  // stay between -24 and 24.
  return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + e) << 52);
}

// x rounded to a whole number, to nearest with ties to even (|x| < 2^51).
inline double roundToWhole(double x) {
  // Adding 1.5 * 2^52 moves x to where neighbouring doubles are 1 apart, so the addition itself
  // does the rounding: 2.5 gives 2 and 3.5 gives 4.
  constexpr double kRounderD = 0x1.8p52;
  // The parentheses matter: if floating-point reassociation were allowed, the two constants would
  // cancel and x would come back unrounded.
  return (x + kRounderD) - kRounderD;
}

// Window i's sum of column scores from the pair tables.
inline std::int32_t columnSum(const logOddsMotif &m, const logOddsSequence &s, int i) {
  std::int32_t sum = 0;
  const int tables = tableCount(m.w);
  // Table t covers columns 2t and 2t + 1, so it is indexed by the pair code two positions further
  // on each time. At width 5 the codes at i, i + 2 and i + 4 are read, and the last table ignores
  // the base after the window.
  for (int t = 0; t < tables; t++) sum += m.pairTables[16 * t + s.pairCodes[i + 2 * t]];
  return sum;
}

// The window's log2 ratio from its column sum, in the steps every path
// takes: the sum scaled (exactly) and offset, plus the window's background
// term, all in single precision.
inline float ratioFromSum(const logOddsMotif &m, const logOddsSequence &s, int i,
                          std::int32_t sum) {
  const auto step = static_cast<float>(powerOfTwoD(-m.scale));
  const auto offset = static_cast<float>(m.offset);
  // The product is exact because step is a power of two, so fusing it with the addition would not
  // change the result. The order, offset first and background last, must match the vector kernels,
  // as float additions in another order may round differently.
  return (static_cast<float>(sum) * step + offset) + s.backLogs[i];
}

}  // namespace

// Turns log2 frequencies into integer scores relative to each column's best base, whose log2 goes
// into the offset. The tables stay in the caller's buffers: motif only points to them, so they
// must outlive it and hold 16 entries per column pair and 8 per column. On false neither the
// tables nor motif have been written.
bool quantiseMotif(const double *log2Freq, int w, std::int32_t *pairTables,
                   std::int32_t *columnTables, logOddsMotif &motif) {
  double spread = 0, offset = 0;
  bool finite = true;
  for (int j = 0; j < w; j++) {
    const double *f = log2Freq + 4 * j;
    const double top = std::max(std::max(f[0], f[1]), std::max(f[2], f[3]));
    const double low = std::min(std::min(f[0], f[1]), std::min(f[2], f[3]));
    for (int b = 0; b < 4; b++) finite = finite && std::isfinite(f[b]);
    // The spread adds up the largest drop each column can cause, which bounds the size of any
    // window's score sum before scaling.
    spread += top - low;
    offset += top;
  }
  // A zero frequency arrives as -infinity and has no integer score, so the whole motif is refused
  // here, before its spread is used.
  if (!finite) return false;
  // Takes the finest scale whose worst sum stays within 2^30, leaving room in 32 bits for the
  // rounding of each column. A spread of up to 64 doublings keeps scale 24; a spread of 100 would
  // reach about 1.68e9 there, so it drops to 23, where it reaches about 8.4e8.
  int scale = kFinestScale;
  while (scale >= kCoarsestScale && spread * powerOfTwoD(scale) > kSumRange) scale--;
  if (scale < kCoarsestScale) return false;
  const double unit = powerOfTwoD(scale);
  // Each column's scores go to its column table (twice over), then pair up;
  // an odd last column pairs with nothing.
  for (int j = 0; j < w; j++) {
    const double *f = log2Freq + 4 * j;
    const double top = std::max(std::max(f[0], f[1]), std::max(f[2], f[3]));
    // The best base scores 0 and the others are negative. For log2 frequencies -1, -2, -3, -3 at
    // scale 24 the column holds 0, -16777216, -33554432, -33554432, and the -1 is already counted
    // in the offset.
    std::int32_t *column = columnTables + 8 * j;
    for (int b = 0; b < 4; b++)
      column[b] = column[4 + b] = static_cast<std::int32_t>(roundToWhole((f[b] - top) * unit));
  }
  const std::int32_t none[4] = {0, 0, 0, 0};
  for (int t = 0; t < tableCount(w); t++) {
    // Column tables are 8 entries long, so 16 * t lands on column 2t and 8 more on its right
    // neighbour. For an odd last column the zeros stand in for the neighbour, which makes the
    // pair's second base irrelevant.
    const std::int32_t *first = columnTables + 16 * t;
    const std::int32_t *second = 2 * t + 1 < w ? first + 8 : none;
    std::int32_t *pair = pairTables + 16 * t;
    for (int c1 = 0; c1 < 4; c1++)
      for (int c0 = 0; c0 < 4; c0++) pair[c0 + 4 * c1] = first[c0] + second[c1];
  }
  motif.w = w;
  motif.scale = scale;
  motif.offset = offset;
  motif.pairTables = pairTables;
  motif.columnTables = columnTables;
  return true;
}

// Gives each position a code of its own base plus four times the next one, so bases 1 and 3 give
// 13. The masks keep every code within 0 to 15, and thus inside a pair table, whatever byte is
// stored. The last position has no next base and counts it as 0.
void fillPairCodes32(const unsigned char *codes, int n, std::int32_t *pairCodes) {
  // An empty sequence must leave here, or the last assignment would write before the array.
  if (n <= 0) return;
  for (int p = 0; p + 1 < n; p++) pairCodes[p] = (codes[p] & 3) + 4 * (codes[p + 1] & 3);
  pairCodes[n - 1] = codes[n - 1] & 3;
}

namespace {

// The difference of two running sums is minus the log2 background of positions i to i + w - 1.
// With sums 0, -2, -4, -6 and w = 2, window 1 gives -2 + 6 = 4. The subtraction is done in double
// and only then narrowed, so large running sums do not cost the small difference its precision.
inline float backLog(const double *sums, const std::uint8_t *noN, int w, int i) {
  return noN[i] >= w ? static_cast<float>(sums[i] - sums[i + w]) : kMinusInfF;
}

}  // namespace

// Reads sums up to index windows - 1 + w, so the running sums need one entry more than the
// sequence has positions. With no windows nothing is read or written.
void windowBackLogsScalar(const double *logBackSums, const std::uint8_t *noN, int w, int windows,
                          float *backLogs) {
  for (int i = 0; i < windows; i++) backLogs[i] = backLog(logBackSums, noN, w, i);
}

// Splits y into a whole number and a remainder f of at most one half, takes 2^f from the
// polynomial and puts the whole number into the exponent. For y = -2.25 that is -2 and -0.25:
// about 0.841 times 0.25, or 0.210. Callers shift by at least the largest ratio, so y is not above
// 0 and the exponent cannot overflow.
float powerOfTwo(float y) {
  // Written as a negated comparison so that NaN also gives 0. The limit also keeps the exponent
  // field below at 2 or more, clear of subnormal numbers.
  if (!(y >= kLowestPower)) return 0.0f;
  const float rounded = y + kRounder;
  const float f = y - (rounded - kRounder);
  float p = kC5;
  // Each step is fused and rounded once, as in the vector versions, so the powers agree bit for
  // bit. Ending on the constant 1 makes 2^0 exactly 1.
  for (float c : {kC4, kC3, kC2, kC1, 1.0f}) p = std::fma(p, f, c);
  const std::int32_t whole = std::bit_cast<std::int32_t>(rounded) - kRounderBits;
  return p * std::bit_cast<float>(static_cast<std::uint32_t>(whole + 127) << 23);
}

// Writes one ratio per window and returns the largest, which callers use to set the shift of the
// second pass. The result is -infinity when there are no windows or none is usable.
float windowLog2RatiosScalar(const logOddsMotif &m, const logOddsSequence &s, float *ratios) {
  float top = kMinusInfF;
  for (int i = 0; i < s.windows; i++) {
    ratios[i] = ratioFromSum(m, s, i, columnSum(m, s, i));
    top = std::max(top, ratios[i]);
  }
  return top;
}

// Returns the sum of 2^(ratio - shift). A null weights asks for the sum alone; otherwise exactly
// count entries are written. The powers are single precision but are stored and added in double.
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
__attribute__((target("avx2,fma"))) inline __m256 powerOfTwo8(__m256 y) {
  const __m256 keep = _mm256_cmp_ps(y, _mm256_set1_ps(kLowestPower), _CMP_GE_OQ);
  // The operand order matters: this maximum returns its second operand when either is NaN. The
  // replacement, -126, still yields a valid exponent field of 1, and the mask then clears the
  // lane.
  y = _mm256_max_ps(y, _mm256_set1_ps(kLowestPower - 1));  // -inf and NaN to a harmless value
  const __m256 rounder = _mm256_set1_ps(kRounder);
  const __m256 rounded = _mm256_add_ps(y, rounder);
  const __m256 f = _mm256_sub_ps(y, _mm256_sub_ps(rounded, rounder));
  __m256 p = _mm256_set1_ps(kC5);
  for (float c : {kC4, kC3, kC2, kC1, 1.0f}) p = _mm256_fmadd_ps(p, f, _mm256_set1_ps(c));
  // One addition removes the constant's bits and adds the exponent bias. A whole part of -2 leaves
  // 125, which shifted by 23 bits is the float 0.25.
  const __m256i exponent = _mm256_slli_epi32(
      _mm256_add_epi32(_mm256_castps_si256(rounded), _mm256_set1_epi32(127 - kRounderBits)), 23);
  return _mm256_and_ps(_mm256_mul_ps(p, _mm256_castsi256_ps(exponent)), keep);
}

__attribute__((target("avx512f"))) inline __m512 powerOfTwo16(__m512 y) {
  const __mmask16 keep = _mm512_cmp_ps_mask(y, _mm512_set1_ps(kLowestPower), _CMP_GE_OQ);
  y = _mm512_max_ps(y, _mm512_set1_ps(kLowestPower - 1));
  const __m512 rounder = _mm512_set1_ps(kRounder);
  const __m512 rounded = _mm512_add_ps(y, rounder);
  const __m512 f = _mm512_sub_ps(y, _mm512_sub_ps(rounded, rounder));
  __m512 p = _mm512_set1_ps(kC5);
  for (float c : {kC4, kC3, kC2, kC1, 1.0f}) p = _mm512_fmadd_ps(p, f, _mm512_set1_ps(c));
  const __m512i exponent = _mm512_slli_epi32(
      _mm512_add_epi32(_mm512_castps_si512(rounded), _mm512_set1_epi32(127 - kRounderBits)), 23);
  // Lanes outside the mask come out as +0, the same value the scalar version returns for them.
  return _mm512_maskz_mov_ps(keep, _mm512_mul_ps(p, _mm512_castsi512_ps(exponent)));
}

}  // namespace

namespace {

// Pass one for G groups of eight windows from window i on, G at a time to
// share each column's table.
template <int G>
__attribute__((target("avx2"))) inline void ratioGroups8(const logOddsMotif &m,
                                                         const logOddsSequence &s, int i,
                                                         float *ratios, __m256 &top) {
  // Works column by column because a table of eight entries fills one AVX2 register, while a pair
  // table has sixteen. The sums are the same integers as columnSum gives, since a pair entry is
  // exactly the sum of its two column scores.
  __m256i sum[G];
  for (int g = 0; g < G; g++) sum[g] = _mm256_setzero_si256();
  for (int j = 0; j < m.w; j++) {
    // The low three bits of a pair code pick c[p] from the column's doubled
    // table.
    const __m256i table =
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(m.columnTables + 8 * j));
    for (int g = 0; g < G; g++) {
      const __m256i codes =
          _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s.pairCodes + i + 8 * g + j));
      // For bases 2 and 3 the pair code is 14, whose low three bits are 6, and entry 6 of the
      // doubled table repeats entry 2. The next base therefore has no effect.
      sum[g] = _mm256_add_epi32(sum[g], _mm256_permutevar8x32_epi32(table, codes));
    }
  }
  const __m256 step = _mm256_set1_ps(static_cast<float>(powerOfTwoD(-m.scale)));
  const __m256 offset = _mm256_set1_ps(static_cast<float>(m.offset));
  for (int g = 0; g < G; g++) {
    const __m256 motif = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(sum[g]), step), offset);
    const __m256 r = _mm256_add_ps(motif, _mm256_loadu_ps(s.backLogs + i + 8 * g));
    _mm256_storeu_ps(ratios + i + 8 * g, r);
    top = _mm256_max_ps(top, r);
  }
}

// Pass one for G groups of sixteen windows from window i on, sharing each
// column pair's table; in the last group only the lanes in `last` are
// windows (the others read codes 0 and background -infinity, and are not
// stored).
template <int G>
__attribute__((target("avx512f"))) inline void ratioGroups16(const logOddsMotif &m,
                                                             const logOddsSequence &s, int i,
                                                             __mmask16 last, float *ratios,
                                                             __m512 &top) {
  // Sixteen 32-bit entries fill one register, so a whole pair table is looked up at once by the
  // four bits of the pair code, in half as many steps as columns.
  __m512i sum[G];
  for (int g = 0; g < G; g++) sum[g] = _mm512_setzero_si512();
  const int tables = tableCount(m.w);
  for (int t = 0; t < tables; t++) {
    const __m512i table = _mm512_loadu_si512(m.pairTables + 16 * t);
    for (int g = 0; g < G; g++) {
      const __mmask16 lanes = g + 1 < G ? 0xFFFF : last;
      // The masked load does not touch memory for lanes that are switched off, so the final group
      // may extend beyond the end of the codes.
      const __m512i codes = _mm512_maskz_loadu_epi32(lanes, s.pairCodes + i + 16 * g + 2 * t);
      sum[g] = _mm512_add_epi32(sum[g], _mm512_permutexvar_epi32(codes, table));
    }
  }
  const __m512 step = _mm512_set1_ps(static_cast<float>(powerOfTwoD(-m.scale)));
  const __m512 offset = _mm512_set1_ps(static_cast<float>(m.offset));
  for (int g = 0; g < G; g++) {
    const __mmask16 lanes = g + 1 < G ? 0xFFFF : last;
    const __m512 motif = _mm512_add_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(sum[g]), step), offset);
    const __m512 back =
        _mm512_mask_loadu_ps(_mm512_set1_ps(kMinusInfF), lanes, s.backLogs + i + 16 * g);
    const __m512 r = _mm512_add_ps(motif, back);
    _mm512_mask_storeu_ps(ratios + i + 16 * g, lanes, r);
    top = _mm512_max_ps(top, r);
  }
}

}  // namespace

namespace {

// The first `count` (< 16) bytes from p, the rest 0, without reading past them.
inline __m128i partialBytes(const std::uint8_t *p, int count) {
  // Goes through a zeroed local buffer because AVX-512F alone has no masked load of bytes. The
  // count must stay below 16 or the copy would overrun the buffer.
  alignas(16) std::uint8_t bytes[16] = {};
  std::copy(p, p + count, bytes);
  return _mm_load_si128(reinterpret_cast<const __m128i *>(bytes));
}

}  // namespace

__attribute__((target("avx2"))) void windowBackLogsAvx2(const double *logBackSums, const std::uint8_t *noN,
                                                        int w, int windows, float *backLogs) {
  // AVX2 compares signed integers only for greater than, so "run at least w" is tested as "run
  // above w - 1".
  const __m256i wMinus1 = _mm256_set1_epi32(w - 1);
  int i = 0;
  for (; i + 8 <= windows; i += 8) {
    const double *sums = logBackSums + i;
    const __m128 low = _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_loadu_pd(sums), _mm256_loadu_pd(sums + w)));
    const __m128 high =
        _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_loadu_pd(sums + 4), _mm256_loadu_pd(sums + 4 + w)));
    const __m256 logs = _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
    // Loads exactly eight run lengths, one byte per window, and widens them to match the eight
    // floats.
    const __m256i runs =
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(noN + i)));
    const __m256 usable = _mm256_castsi256_ps(_mm256_cmpgt_epi32(runs, wMinus1));
    _mm256_storeu_ps(backLogs + i, _mm256_blendv_ps(_mm256_set1_ps(kMinusInfF), logs, usable));
  }
  // The last windows, at most seven, go through the scalar formula, so nothing is read or written
  // past the end.
  for (; i < windows; i++) backLogs[i] = backLog(logBackSums, noN, w, i);
}

__attribute__((target("avx512f"))) void windowBackLogsAvx512(const double *logBackSums,
                                                            const std::uint8_t *noN, int w, int windows,
                                                            float *backLogs) {
  const __m512i width = _mm512_set1_epi32(w);
  for (int i = 0; i < windows; i += 16) {
    const int left = windows - i;
    // One bit per remaining window: 11 left gives 0x7FF, which splits into 0xFF for the first
    // eight and 0x07 for the rest. A full group is handled apart because it needs all sixteen
    // bits.
    const __mmask16 lanes = left >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << left) - 1);
    __m256 half[2];
    for (int h = 0; h < 2; h++) {
      const __mmask8 in = static_cast<__mmask8>(lanes >> (8 * h));
      const double *sums = logBackSums + i + 8 * h;
      half[h] = _mm512_cvtpd_ps(
          _mm512_sub_pd(_mm512_maskz_loadu_pd(in, sums), _mm512_maskz_loadu_pd(in, sums + w)));
    }
    // Joins the halves as doubles without changing their bits, since inserting eight floats
    // directly needs an extension beyond AVX-512F.
    const __m512 logs = _mm512_castpd_ps(_mm512_insertf64x4(
        _mm512_castpd256_pd512(_mm256_castps_pd(half[0])), _mm256_castps_pd(half[1]), 1));
    // Sixteen run lengths of one byte each; lanes past the end read 0.
    const __m128i bytes = left >= 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(noN + i))
                                     : partialBytes(noN + i, left);
    const __m512i runs = _mm512_cvtepu8_epi32(bytes);
    const __mmask16 usable = _mm512_cmpge_epi32_mask(runs, width);
    _mm512_mask_storeu_ps(backLogs + i, lanes,
                          _mm512_mask_blend_ps(usable, _mm512_set1_ps(kMinusInfF), logs));
  }
}

__attribute__((target("avx2"))) float windowLog2RatiosAvx2(const logOddsMotif &m,
                                                           const logOddsSequence &s,
                                                           float *ratios) {
  __m256 top = _mm256_set1_ps(kMinusInfF);
  int i = 0;
  // Pairs of groups come first, then at most one single group, then the scalar tail: 45 windows go
  // as 32, 8 and 5.
  for (; i + 16 <= s.windows; i += 16) ratioGroups8<2>(m, s, i, ratios, top);
  for (; i + 8 <= s.windows; i += 8) ratioGroups8<1>(m, s, i, ratios, top);
  float lanes[8];
  // The lanes must be folded into one maximum before the tail, which carries on from best.
  _mm256_storeu_ps(lanes, top);
  float best = *std::max_element(lanes, lanes + 8);
  for (; i < s.windows; i++) {
    ratios[i] = ratioFromSum(m, s, i, columnSum(m, s, i));
    best = std::max(best, ratios[i]);
  }
  return best;
}

__attribute__((target("avx512f"))) float windowLog2RatiosAvx512(const logOddsMotif &m,
                                                               const logOddsSequence &s,
                                                               float *ratios) {
  __m512 top = _mm512_set1_ps(kMinusInfF);
  int i = 0;
  for (; i + 32 <= s.windows; i += 32) ratioGroups16<2>(m, s, i, 0xFFFF, ratios, top);
  // At most two groups remain, and only the final one can be partial: of 45 windows, 13 are left
  // after the first loop and get the mask 0x1FFF.
  for (; i < s.windows; i += 16) {
    const int left = s.windows - i;
    ratioGroups16<1>(m, s, i, left >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << left) - 1),
                     ratios, top);
  }
  return _mm512_reduce_max_ps(top);
}

__attribute__((target("avx2,fma"))) double powersOfTwoAvx2(const float *ratios, int count,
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
  // Adding by lanes is a different order from the scalar loop's, so the total may differ from it
  // in the last bits even though each power is the same.
  const double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  // The tail gets both pointers advanced by i, but a null weights must stay null, or the scalar
  // loop would write through it.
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
      // The upper eight floats are extracted as four doubles, bits unchanged, for the same reason
      // as the insertion in windowBackLogsAvx512.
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

// On other processors the vector names forward to the scalar kernels, so the dispatchers below and
// any direct caller link unchanged.
void windowBackLogsAvx2(const double *logBackSums, const std::uint8_t *noN, int w, int windows,
                        float *backLogs) {
  windowBackLogsScalar(logBackSums, noN, w, windows, backLogs);
}
void windowBackLogsAvx512(const double *logBackSums, const std::uint8_t *noN, int w, int windows,
                          float *backLogs) {
  windowBackLogsScalar(logBackSums, noN, w, windows, backLogs);
}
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

void windowBackLogs(const double *logBackSums, const std::uint8_t *noN, int w, int windows,
                    float *backLogs) {
  // The widest set is tested first, so it wins when both checks hold; the scalar kernel needs no
  // processor support and comes last.
  if (avx512Chosen()) return windowBackLogsAvx512(logBackSums, noN, w, windows, backLogs);
  if (avx2Chosen()) return windowBackLogsAvx2(logBackSums, noN, w, windows, backLogs);
  windowBackLogsScalar(logBackSums, noN, w, windows, backLogs);
}

float windowLog2Ratios(const logOddsMotif &m, const logOddsSequence &s, float *ratios) {
  if (avx512Chosen()) return windowLog2RatiosAvx512(m, s, ratios);
  if (avx2Chosen()) return windowLog2RatiosAvx2(m, s, ratios);
  return windowLog2RatiosScalar(m, s, ratios);
}

double powersOfTwo(const float *ratios, int count, float shift, double *weights) {
  if (avx512Chosen()) return powersOfTwoAvx512(ratios, count, shift, weights);
  // Unlike the other two AVX2 kernels, this one uses fused multiply-add, a separate processor
  // feature. Without the extra check it could run an instruction the processor lacks.
  if (avx2Chosen() && fmaAvailable()) return powersOfTwoAvx2(ratios, count, shift, weights);
  return powersOfTwoScalar(ratios, count, shift, weights);
}
