// Which vector paths run: the widest instruction set the processor has,
// capped by the environment's CISPROG_SIMD (scalar or avx2), a switch for
// testing the narrower paths on a processor that has the wider ones.
#pragma once

// Instruction sets a vector path may use, narrowest first.
enum class simdLevel { scalar = 0, avx2 = 1, avx512 = 2 };

// The widest level the processor (and its operating system) supports.
simdLevel simdAvailable();

// The level the vector paths take: simdAvailable() capped by CISPROG_SIMD;
// decided once per process.
simdLevel simdChosen();

// The processor has AVX2.
bool avx2Available();

// The AVX2 paths are taken (the chosen level is AVX2 or wider).
bool avx2Chosen();
