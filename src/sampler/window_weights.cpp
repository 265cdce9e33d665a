// The plain window weights, scalar and AVX2, and the choice between them.
#include "sampler/window_weights.h"

#include <cstdlib>
#include <cstring>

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

// Weighs usable window i from its frequency product p.
inline void weigh(const windowInputs &in, int i, double p, double *weights, windowSums &s) {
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
  s.sum += weight;
}

inline bool fourUsable(const windowInputs &in, int i) {
  const int w = in.w;
  return i + 3 < in.windows && in.noN[i] >= w && in.noN[i + 1] >= w && in.noN[i + 2] >= w &&
         in.noN[i + 3] >= w;
}

// Window i on its own.
inline void weighSingle(const windowInputs &in, int i, double *weights, windowSums &s) {
  if (in.noN[i] < in.w) {
    weights[i] = 0;
    return;
  }
  double p;
  frequencyProducts<1>(in.freq, in.codes + i, in.w, &p);
  weigh(in, i, p, weights, s);
}

}  // namespace

windowSums weighWindowsScalar(const windowInputs &in, double *weights) {
  windowSums s;
  int i = 0;
  while (i < in.windows) {
    if (fourUsable(in, i)) {
      double p[4];
      frequencyProducts<4>(in.freq, in.codes + i, in.w, p);
      for (int l = 0; l < 4; l++) weigh(in, i + l, p[l], weights, s);
      i += 4;
    } else {
      weighSingle(in, i++, weights, s);
    }
  }
  return s;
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

}  // namespace

__attribute__((target("avx2"))) windowSums weighWindowsAvx2(const windowInputs &in,
                                                            double *weights) {
  windowSums s;
  const int w = in.w;
  const __m256d tinyProduct = _mm256_set1_pd(kTinyProduct);
  const __m256d tinyBack = _mm256_set1_pd(kTinyBack);
  int i = 0;
  while (i < in.windows) {
    if (!fourUsable(in, i)) {
      weighSingle(in, i++, weights, s);
      continue;
    }
    __m256d even = _mm256_set1_pd(1.0), odd = even;
    int j = 0;
    for (; j + 1 < w; j += 2) {
      even = _mm256_mul_pd(even, columnFactors(in, i, j));
      odd = _mm256_mul_pd(odd, columnFactors(in, i, j + 1));
    }
    if (j < w) even = _mm256_mul_pd(even, columnFactors(in, i, j));
    const __m256d p = _mm256_mul_pd(even, odd);
    const __m256d b = _mm256_loadu_pd(in.back + i);
    const __m256d unusual = _mm256_or_pd(_mm256_cmp_pd(b, tinyBack, _CMP_LT_OQ),
                                         _mm256_cmp_pd(p, tinyProduct, _CMP_LT_OQ));
    if (_mm256_movemask_pd(unusual) == 0) {
      _mm256_storeu_pd(weights + i, _mm256_div_pd(p, b));
      for (int l = 0; l < 4; l++) s.sum += weights[i + l];
    } else {
      double products[4];
      _mm256_storeu_pd(products, p);
      for (int l = 0; l < 4; l++) weigh(in, i + l, products[l], weights, s);
    }
    i += 4;
  }
  return s;
}

bool avx2Available() { return __builtin_cpu_supports("avx2"); }

#else

windowSums weighWindowsAvx2(const windowInputs &in, double *weights) {
  return weighWindowsScalar(in, weights);
}

bool avx2Available() { return false; }

#endif

namespace {

using weighPath = windowSums (*)(const windowInputs &, double *);

weighPath chosenPath() {
  const char *force = std::getenv("CISPROG_SIMD");
  if (force && std::strcmp(force, "scalar") == 0) return weighWindowsScalar;
  return avx2Available() ? weighWindowsAvx2 : weighWindowsScalar;
}

}  // namespace

windowSums weighWindows(const windowInputs &in, double *weights) {
  static const weighPath path = chosenPath();
  return path(in, weights);
}
