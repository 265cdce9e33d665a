// The choice of the vector paths.
#include "common/simd.h"

#include <cstdlib>
#include <cstring>

namespace {

// CISPROG_SIMD is `name`.
bool forced(const char *name) {
  // The variable is read from the environment on each call. When it is unset nothing is forced,
  // and the match is exact, so "AVX2" in capitals caps nothing.
  const char *force = std::getenv("CISPROG_SIMD");
  return force != nullptr && std::strcmp(force, name) == 0;
}

}  // namespace

bool avx2Available() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool fmaAvailable() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

bool avx512Available() {
#if defined(__x86_64__)
  // All four subsets are required together because CISPROG_TARGET_AVX512 lets the compiler use any
  // of them.
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}

bool avx2Chosen() {
  static const bool chosen = avx2Available() && !forced("scalar");
  return chosen;
}

bool avx512Chosen() {
  // "avx2" caps only this choice; avx2Chosen stays true under it.
  static const bool chosen = avx512Available() && !forced("scalar") && !forced("avx2");
  return chosen;
}
