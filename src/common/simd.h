// Which vector paths run: the widest the processor has, unless the
// environment caps them (CISPROG_SIMD=scalar for none, =avx2 for AVX2 without
// AVX-512), a switch for testing the narrower paths, which give the same bits.
#pragma once

// The processor has AVX2.
bool avx2Available();
// The processor has the AVX-512 subsets the vector paths use (F, VL, DQ, BW).
bool avx512Available();

// The vector paths are taken; each decided once per process.
bool avx2Chosen();
bool avx512Chosen();

// The target of a function that uses the AVX-512 subsets above.
#define CISPROG_TARGET_AVX512 __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw,avx2")))
