// Whether the vector paths run: the processor has AVX2 and the environment
// does not say CISPROG_SIMD=scalar (a switch for testing the scalar paths,
// which give the same bits, on a processor that has AVX2).
#pragma once

// The processor has AVX2.
bool avx2Available();

// The vector paths are taken; decided once per process.
bool avx2Chosen();
