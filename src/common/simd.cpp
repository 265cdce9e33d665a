// The choice of the vector paths.
#include "common/simd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

simdLevel simdAvailable() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f")) return simdLevel::avx512;
  if (__builtin_cpu_supports("avx2")) return simdLevel::avx2;
#endif
  return simdLevel::scalar;
}

simdLevel simdChosen() {
  static const simdLevel chosen = [] {
    simdLevel cap = simdLevel::avx512;
    if (const char *force = std::getenv("CISPROG_SIMD")) {
      if (std::strcmp(force, "scalar") == 0) cap = simdLevel::scalar;
      if (std::strcmp(force, "avx2") == 0) cap = simdLevel::avx2;
    }
    return std::min(cap, simdAvailable());
  }();
  return chosen;
}

bool avx2Available() { return simdAvailable() >= simdLevel::avx2; }

bool avx2Chosen() { return simdChosen() >= simdLevel::avx2; }
