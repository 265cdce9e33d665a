// Which vector paths run: the widest instruction set the processor has,
// capped by the environment's CISPROG_SIMD (scalar or avx2), a switch for
// testing the narrower paths on a processor that has the wider ones.
#pragma once

// The processor has AVX2.
bool avx2Available();

// The processor has fused multiply-add (FMA3), which vector paths beside
// AVX2 may use.
bool fmaAvailable();

// The processor (and its operating system) has AVX-512: its foundation and
// the subsets the vector paths use with it (VL, DQ, BW).
bool avx512Available();

// The AVX2 paths are taken: the processor has AVX2 and CISPROG_SIMD does not
// say scalar; decided once per process.
bool avx2Chosen();

// The AVX-512 paths are taken: the processor has AVX-512 and CISPROG_SIMD
// says neither scalar nor avx2; decided once per process.
bool avx512Chosen();

// The target of a function that uses the AVX-512 subsets above.
#define CISPROG_TARGET_AVX512 __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw,avx2")))
