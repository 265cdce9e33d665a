// The plain weights of a sequence's candidate programs: program p weighs
// gamma_p * prod_k V_pk / prod_k (VA_pk + VP_pk), V the count that agrees with
// the sequence on motif k, both products in motif order and then divided.
// Three paths give the same bits, lane for lane: the scalar one, the
// reference, and two that take four (AVX2) or eight (AVX-512) programs to a
// register with the same chains per program, used where the processor has
// them (see common/simd.h).
#pragma once

// A product outside these bounds may have lost the digits the quotient
// needs; its program's weight is written as 0, which tells the caller to
// weigh the programs again in logarithms.
inline constexpr double kTinyProgramWeight = 0x1p-900;
inline constexpr double kHugeProgramTotal = 0x1p900;

// The counts the weights are made of. Row p of a count matrix starts at
// p * stride; z[k] is the sequence's site start of motif k, below 0 for none.
struct programInputs {
  const double *gamma;
  const double *VA;
  const double *VP;
  const int *z;
  int stride;
  int motifs;
  int programs;  // programs 0 .. programs-1 are weighed
};

// Writes weights[p] for p < programs. The dispatching form takes the
// processor's path; the others are there for tests.
void programWeights(const programInputs &in, double *weights);
void programWeightsScalar(const programInputs &in, double *weights);
void programWeightsAvx2(const programInputs &in, double *weights);
void programWeightsAvx512(const programInputs &in, double *weights);
