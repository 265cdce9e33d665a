// The plain program weights, scalar, AVX2 and AVX-512, and the choice
// between them. The vector paths read the count rows of a block of programs
// a few motifs at a time and transpose them in registers, so that a lane
// holds one program and its two chains run in motif order, as the scalar
// path runs them.
#include "sampler/program_weights.h"

#include <algorithm>

#include "common/simd.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Programs go in blocks of eight with the motif loop outside the program loop, so each program
// keeps its own two product chains and the block size has no effect on its result. Without motifs
// a weight is just its gamma divided by 1, if in range.
void programWeightsScalar(const programInputs &in, double *weights) {
  constexpr int kBlock = 8;
  for (int first = 0; first < in.programs; first += kBlock) {
    const int count = std::min(kBlock, in.programs - first);
    double agree[kBlock], total[kBlock];
    for (int l = 0; l < count; l++) {
      agree[l] = in.gamma[first + l];
      total[l] = 1;
    }
    for (int k = 0; k < in.motifs; k++) {
      const bool present = in.z[k] >= 0;
      for (int l = 0; l < count; l++) {
        // The row is widened to size_t before it is multiplied, so a large table cannot overflow
        // int.
        const std::size_t at = static_cast<std::size_t>(first + l) * in.stride + k;
        const double VA = in.VA[at], VP = in.VP[at];
        agree[l] *= present ? VP : VA;
        total[l] *= VA + VP;
      }
    }
    for (int l = 0; l < count; l++) {
      // A NaN product fails these comparisons too and gives 0, which sends the caller to the
      // logarithms.
      const bool inRange = agree[l] >= kTinyProgramWeight && total[l] <= kHugeProgramTotal;
      weights[first + l] = inRange ? agree[l] / total[l] : 0.0;
    }
  }
}

#if defined(__x86_64__)

namespace {

// The rows of a block of `lanes` programs from `first` on; rows past the
// last program repeat it (their lanes are not written).
template <int Lanes>
void blockRows(const programInputs &in, int first, int count, const double *rowA[Lanes],
               const double *rowP[Lanes]) {
  // With count 3 of 4 lanes, lane 3 points at row first + 2 again, so the loads stay inside the
  // matrices. count must be at least 1.
  for (int l = 0; l < Lanes; l++) {
    const std::size_t row = static_cast<std::size_t>(first + std::min(l, count - 1));
    rowA[l] = in.VA + row * in.stride;
    rowP[l] = in.VP + row * in.stride;
  }
}

// r[l] holds four values of row l; afterwards r[t] holds value t of rows 0..3.
__attribute__((target("avx2"))) inline void transpose4(__m256d r[4]) {
  // The unpacks work within 128-bit halves: t0 holds value 0 of rows 0 and 1, then value 2 of rows
  // 0 and 1. Selector 0x20 joins two low halves and 0x31 two high ones, so r[0] becomes value 0 of
  // rows 0 to 3.
  const __m256d t0 = _mm256_unpacklo_pd(r[0], r[1]), t1 = _mm256_unpackhi_pd(r[0], r[1]);
  const __m256d t2 = _mm256_unpacklo_pd(r[2], r[3]), t3 = _mm256_unpackhi_pd(r[2], r[3]);
  r[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
  r[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
  r[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
  r[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// The same for eight rows of eight values.
CISPROG_TARGET_AVX512 inline void transpose8(__m512d r[8]) {
  // The interleaves as two-source permutes (the unpack intrinsics trip a
  // false uninitialised-value warning of g++ 12).
  const __m512i evens = _mm512_set_epi64(14, 6, 12, 4, 10, 2, 8, 0);
  // The arguments run from the highest lane down, and indices from 8 on read the second source:
  // from lane 0 this takes value 1 of the first row, value 1 of the second, then value 3 of each.
  const __m512i odds = _mm512_set_epi64(15, 7, 13, 5, 11, 3, 9, 1);
  __m512d t[8];
  for (int i = 0; i < 4; i++) {
    t[2 * i] = _mm512_permutex2var_pd(r[2 * i], evens, r[2 * i + 1]);
    t[2 * i + 1] = _mm512_permutex2var_pd(r[2 * i], odds, r[2 * i + 1]);
  }
  // t[2i] holds values 0, 2, 4, 6 of rows 2i and 2i+1 in pairs; t[2i+1]
  // values 1, 3, 5, 7.
  const __m512i lowPairs = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
  const __m512i highPairs = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
  __m512d u[8];
  for (int h = 0; h < 2; h++) {  // rows 0..3, then 4..7
    const __m512d *s = t + 4 * h;
    u[4 * h + 0] = _mm512_permutex2var_pd(s[0], lowPairs, s[2]);   // values 0, 4
    u[4 * h + 1] = _mm512_permutex2var_pd(s[1], lowPairs, s[3]);   // values 1, 5
    u[4 * h + 2] = _mm512_permutex2var_pd(s[0], highPairs, s[2]);  // values 2, 6
    u[4 * h + 3] = _mm512_permutex2var_pd(s[1], highPairs, s[3]);  // values 3, 7
  }
  const __m512i lowHalves = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
  const __m512i highHalves = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
  // u[v] holds value v of rows 0 to 3 in its low half and value v + 4 in its high half, and u[4 +
  // v] the same for rows 4 to 7.
  for (int v = 0; v < 4; v++) {
    r[v] = _mm512_permutex2var_pd(u[v], lowHalves, u[4 + v]);
    r[v + 4] = _mm512_permutex2var_pd(u[v], highHalves, u[4 + v]);
  }
}

}  // namespace

// May run only on a processor with AVX2, which the caller has to establish first.
__attribute__((target("avx2"))) void programWeightsAvx2(const programInputs &in,
                                                        double *weights) {
  const __m256d one = _mm256_set1_pd(1.0);
  for (int first = 0; first < in.programs; first += 4) {
    const int count = std::min(4, in.programs - first);
    const double *rowA[4], *rowP[4];
    blockRows<4>(in, first, count, rowA, rowP);
    const __m256i laneMask = _mm256_cmpgt_epi64(_mm256_set1_epi64x(count),
                                                _mm256_set_epi64x(3, 2, 1, 0));
    // Lanes past the last program start at 1, and gamma is not read beyond its end.
    __m256d agree = _mm256_blendv_pd(one, _mm256_maskload_pd(in.gamma + first, laneMask),
                                     _mm256_castsi256_pd(laneMask));
    __m256d total = one;
    for (int kc = 0; kc < in.motifs; kc += 4) {
      const int kn = std::min(4, in.motifs - kc);
      // With 6 motifs the second round has kn = 2 and reads only values 4 and 5 of each row.
      const __m256i valueMask =
          _mm256_cmpgt_epi64(_mm256_set1_epi64x(kn), _mm256_set_epi64x(3, 2, 1, 0));
      __m256d a[4], p[4];
      for (int l = 0; l < 4; l++) {
        a[l] = _mm256_maskload_pd(rowA[l] + kc, valueMask);
        p[l] = _mm256_maskload_pd(rowP[l] + kc, valueMask);
      }
      transpose4(a);
      transpose4(p);
      for (int t = 0; t < 4; t++) {
        // Columns from kn on are zeros from the masked loads; multiplying them in would turn every
        // product to 0.
        if (t >= kn) break;
        // All lanes share one mask because they weigh the same sequence; -1 sets every bit, which
        // makes the blend take VP.
        const __m256d present =
            _mm256_castsi256_pd(_mm256_set1_epi64x(in.z[kc + t] >= 0 ? -1 : 0));
        agree = _mm256_mul_pd(agree, _mm256_blendv_pd(a[t], p[t], present));
        total = _mm256_mul_pd(total, _mm256_add_pd(a[t], p[t]));
      }
    }
    const __m256d inRange =
        _mm256_and_pd(_mm256_cmp_pd(agree, _mm256_set1_pd(kTinyProgramWeight), _CMP_GE_OQ),
                      _mm256_cmp_pd(total, _mm256_set1_pd(kHugeProgramTotal), _CMP_LE_OQ));
    // Clearing the bits gives exactly 0.0, whatever the division produced in that lane.
    const __m256d w = _mm256_and_pd(_mm256_div_pd(agree, total), inRange);
    // The masked store leaves weights beyond the last program untouched.
    _mm256_maskstore_pd(weights + first, laneMask, w);
  }
}

CISPROG_TARGET_AVX512 void programWeightsAvx512(const programInputs &in, double *weights) {
  const __m512d one = _mm512_set1_pd(1.0);
  for (int first = 0; first < in.programs; first += 8) {
    const int count = std::min(8, in.programs - first);
    const double *rowA[8], *rowP[8];
    blockRows<8>(in, first, count, rowA, rowP);
    // A count of 3 gives binary 111 and a count of 8 gives 255; the shift is done in unsigned int,
    // so 8 does not overflow.
    const __mmask8 lanes = static_cast<__mmask8>((1u << count) - 1);
    __m512d agree = _mm512_mask_loadu_pd(one, lanes, in.gamma + first);
    __m512d total = one;
    for (int kc = 0; kc < in.motifs; kc += 8) {
      const int kn = std::min(8, in.motifs - kc);
      const __mmask8 values = static_cast<__mmask8>((1u << kn) - 1);
      __m512d a[8], p[8];
      for (int l = 0; l < 8; l++) {
        a[l] = _mm512_maskz_loadu_pd(values, rowA[l] + kc);
        p[l] = _mm512_maskz_loadu_pd(values, rowP[l] + kc);
      }
      transpose8(a);
      transpose8(p);
      // Entries past the last motif load as 0 and so count as present, but the loop below stops at
      // kn before it reads their bits.
      const __m256i sites = _mm256_maskz_loadu_epi32(values, in.z + kc);
      const unsigned present = _mm256_cmpge_epi32_mask(sites, _mm256_setzero_si256());
      for (int t = 0; t < 8; t++) {
        if (t >= kn) break;
        // Bit t, the presence of motif kc + t, is spread over all eight lanes.
        const __mmask8 pick = static_cast<__mmask8>((present >> t) & 1 ? 0xff : 0);
        agree = _mm512_mul_pd(agree, _mm512_mask_blend_pd(pick, a[t], p[t]));
        total = _mm512_mul_pd(total, _mm512_add_pd(a[t], p[t]));
      }
    }
    const __mmask8 inRange =
        _mm512_cmp_pd_mask(agree, _mm512_set1_pd(kTinyProgramWeight), _CMP_GE_OQ) &
        _mm512_cmp_pd_mask(total, _mm512_set1_pd(kHugeProgramTotal), _CMP_LE_OQ);
    // Two masks act here: inRange zeroes the quotients of products out of bounds, and lanes keeps
    // the store within the programs.
    _mm512_mask_storeu_pd(weights + first, lanes, _mm512_maskz_div_pd(inRange, agree, total));
  }
}

#else

// Off x86-64 both vector entry points still exist, so callers need no conditional code and get the
// scalar results.
void programWeightsAvx2(const programInputs &in, double *weights) {
  programWeightsScalar(in, weights);
}

void programWeightsAvx512(const programInputs &in, double *weights) {
  programWeightsScalar(in, weights);
}

#endif

// The widest path is asked for first, since the AVX2 test would otherwise win wherever both hold.
// The choice affects speed, not the weights.
void programWeights(const programInputs &in, double *weights) {
  if (avx512Chosen())
    programWeightsAvx512(in, weights);
  else if (avx2Chosen())
    programWeightsAvx2(in, weights);
  else
    programWeightsScalar(in, weights);
}
