// The choice of the vector paths.
#include "common/simd.h"

#include <cstdlib>
#include <cstring>

bool avx2Available() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool avx2Chosen() {
  static const bool chosen = [] {
    const char *force = std::getenv("CISPROG_SIMD");
    if (force && std::strcmp(force, "scalar") == 0) return false;
    return avx2Available();
  }();
  return chosen;
}
