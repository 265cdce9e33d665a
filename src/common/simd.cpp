// The choice of the vector paths.
#include "common/simd.h"

#include <cstdlib>
#include <cstring>

namespace {

// The cap CISPROG_SIMD sets: 0 scalar, 1 AVX2, 2 no cap.
int simdCap() {
  static const int cap = [] {
    const char *force = std::getenv("CISPROG_SIMD");
    if (force && std::strcmp(force, "scalar") == 0) return 0;
    if (force && std::strcmp(force, "avx2") == 0) return 1;
    return 2;
  }();
  return cap;
}

}  // namespace

bool avx2Available() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool avx512Available() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}

bool avx2Chosen() {
  static const bool chosen = simdCap() >= 1 && avx2Available();
  return chosen;
}

bool avx512Chosen() {
  static const bool chosen = simdCap() >= 2 && avx512Available() && avx2Available();
  return chosen;
}
