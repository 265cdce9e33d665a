// The run's random draws. Each run owns its seed word, so a run repeats
// exactly from its seed whatever thread performs it.
#include "common/random.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "common/simd.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

int nextRandom(seedWord &seeds) {
  seeds.draws++;
  return rand_r(&seeds.word);
}

int randomInt(seedWord &seeds, int n) { return nextRandom(seeds) % n; }

double uniformDraw(seedWord &seeds) {
  double r;
  do {
    r = nextRandom(seeds) / 2147483648.0;
  } while (r == 0);
  return r;
}

int binarySearchSample(double value, const double *weights, int start, int end) {
  while (start < end) {
    int mid = (start + end) / 2;
    if (value > weights[mid]) {
      start = mid + 1;
    } else if (mid == 0) {
      return 0;
    } else if (value > weights[mid - 1]) {
      return mid;
    } else {
      end = mid;
    }
  }
  return start;
}

void toRunningSums(double *q, int n, double Q) {
  q[0] = q[0] / Q;
  for (int i = 0; i < n - 1; i++) q[i + 1] = q[i + 1] / Q + q[i];
}

int weightedDraw(double *q, int n, double Q, seedWord &seeds) {
  toRunningSums(q, n, Q);
  double r = uniformDraw(seeds);
  return binarySearchSample(r, q, 0, n);
}

int drawProportional(const double *q, int n, double Q, seedWord &seeds) {
  const double r = uniformDraw(seeds);
  // The quotients a block at a time, so that they are computed side by side
  // while the sums, one after another, catch up with them.
  constexpr int kBlock = 16;
  double quotients[kBlock];
  double running = 0;
  for (int start = 0; start < n; start += kBlock) {
    const int m = std::min(kBlock, n - start);
    for (int t = 0; t < m; t++) quotients[t] = q[start + t] / Q;
    for (int t = 0; t < m; t++) {
      running = quotients[t] + running;
      if (r <= running) return start + t;
    }
  }
  return n;
}

namespace {

// A block's sum as a tree, whose additions do not wait on one another.
inline double treeSum(const double *b) {
  double pairs[8];
  for (int t = 0; t < 8; t++) pairs[t] = b[t] + b[t + 8];
  for (int t = 0; t < 4; t++) pairs[t] += pairs[t + 4];
  return (pairs[0] + pairs[2]) + (pairs[1] + pairs[3]);
}

#if defined(__x86_64__)
// The same tree, its levels in AVX2 registers.
__attribute__((target("avx2"))) inline double treeSumAvx2(const double *b) {
  const __m256d low = _mm256_add_pd(_mm256_loadu_pd(b), _mm256_loadu_pd(b + 8));
  const __m256d high = _mm256_add_pd(_mm256_loadu_pd(b + 4), _mm256_loadu_pd(b + 12));
  const __m256d quads = _mm256_add_pd(low, high);
  const __m128d two = _mm_add_pd(_mm256_castpd256_pd128(quads), _mm256_extractf128_pd(quads, 1));
  return _mm_cvtsd_f64(_mm_add_sd(two, _mm_unpackhi_pd(two, two)));
}
#endif

// The draw itself, with the block sums of Sum; inlined into each path so
// that its sums are too.
template <double (*Sum)(const double *)>
__attribute__((always_inline)) inline int drawWith(const double *q, int n, double Q,
                                                   seedWord &seeds) {
  const double target = uniformDraw(seeds) * Q;
  constexpr int kBlock = 16;
  double running = 0;
  int start = 0;
  for (; start + kBlock <= n; start += kBlock) {
    const double block = Sum(q + start);
    if (running + block >= target) break;
    running += block;
  }
  for (int i = start; i < n; i++) {
    running += q[i];
    if (running >= target) return i;
  }
  return n;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) int drawInBlocksAvx2(const double *q, int n, double Q,
                                                     seedWord &seeds) {
  return drawWith<treeSumAvx2>(q, n, Q, seeds);
}
#endif

}  // namespace

double blockSumScalar(const double *b) { return treeSum(b); }

#if defined(__x86_64__)
__attribute__((target("avx2"))) double blockSumAvx2(const double *b) { return treeSumAvx2(b); }
#else
double blockSumAvx2(const double *b) { return treeSum(b); }
#endif

int drawInBlocksScalar(const double *q, int n, double Q, seedWord &seeds) {
  return drawWith<treeSum>(q, n, Q, seeds);
}

int drawInBlocks(const double *q, int n, double Q, seedWord &seeds) {
#if defined(__x86_64__)
  if (avx2Chosen()) return drawInBlocksAvx2(q, n, Q, seeds);
#endif
  return drawInBlocksScalar(q, n, Q, seeds);
}

int drawFromRunningSums(const double *sums, int n, seedWord &seeds) {
  int slot = binarySearchSample(uniformDraw(seeds), sums, 0, n);
  if (slot >= n) {
    slot = n - 1;
    while (slot > 0 && sums[slot] == sums[slot - 1]) slot--;
  }
  return slot;
}

void randomPermute(int *array, int n, seedWord &seeds) {
  for (int i = n - 1; i >= 0; i--) {
    int j = randomInt(seeds, i + 1);
    std::swap(array[i], array[j]);
  }
}
