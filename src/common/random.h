// Every random draw of a run, on the run's seed word, in one place.
#pragma once

#include <cstdint>

// The run's seed word: the state of the reentrant generator rand_r, and how
// many values it has given (tests count the draws of an operation by it).
struct seedWord {
  unsigned int word = 0;
  std::uint64_t draws = 0;

  seedWord() = default;
  // A seed word starts from a number: seedWord seeds = primary * run.
  seedWord(unsigned int start) : word(start) {}

  // Two seed words are equal when the generator is in the same state.
  bool operator==(const seedWord &other) const { return word == other.word; }
};

// The next value of the run's generator (rand_r on the seed word).
int nextRandom(seedWord &seeds);

// rand mod n.
int randomInt(seedWord &seeds, int n);

// A uniform draw in (0, 1): rand / 2^31, repeated while it is 0.
double uniformDraw(seedWord &seeds);

// Four draws in proportion to weights, each kept for a reason of its own.
// All take one uniform draw and the first slot whose running sum reaches
// it; they differ in how the running sums are made, which decides the slot
// of a draw that falls within rounding of a boundary, so each move keeps the
// one its results (the golden runs, the draw-for-draw tests) were made with.
//   weightedDraw         the sums of q / Q written into q, then a binary
//                        search: the plain form, for the width moves' three
//                        options and as the reference of the next one.
//   drawProportional     weightedDraw's slot from the same sums, stopping at
//                        the slot and leaving q as it is: the program moves,
//                        whose weights span every program slot.
//   drawInBlocks         the sums a block at a time as a tree (the site
//                        draw weighs every stored position, and a chain of
//                        additions would wait on itself): another
//                        association, the same distribution.
//   drawFromRunningSums  on sums made once by toRunningSums for many draws:
//                        the uniform draws among empty or large programs.

// First index i in [start, end) with value <= weights[i], or end.
int binarySearchSample(double value, const double *weights, int start, int end);

// Turns q[0..n-1] (sum Q > 0) into running sums of q / Q in place.
void toRunningSums(double *q, int n, double Q);

// Turns q[0..n-1] (sum Q > 0) into running sums in place, draws once and
// returns the chosen slot.
int weightedDraw(double *q, int n, double Q, seedWord &seeds);

// The slot weightedDraw(q, n, Q, seeds) takes, from the same one draw, with q
// left as it is: the running sums are made in the same order but only up to
// the slot (none of them falls, as no weight is negative). n when the draw
// lies above the last sum. q must hold no negative weight and no NaN.
int drawProportional(const double *q, int n, double Q, seedWord &seeds);

// One draw in proportion to q[0..n-1] (sum Q > 0): the first slot whose
// running sum of q reaches u * Q, u the uniform draw. The running sums go a
// block at a time up to the block that holds the slot, so they are
// associated otherwise than weightedDraw's: the same distribution, though a
// draw within rounding of a boundary may take the slot beside it. Zero
// weights are never taken; n when rounding leaves u * Q above the last sum.
// The block sums go to AVX2 registers where the processor has them, in the
// same tree as the scalar form, the reference, which gives the same bits.
int drawInBlocks(const double *q, int n, double Q, seedWord &seeds);
int drawInBlocksScalar(const double *q, int n, double Q, seedWord &seeds);
// A block's sum, b[0..15] added as a tree: (b[t] + b[t+8]), then those four
// apart, then in two pairs. The AVX2 form is there for tests.
double blockSumScalar(const double *b);
double blockSumAvx2(const double *b);

// One uniform draw over running sums made by toRunningSums. Should rounding
// leave the draw above the last sum, the last slot of positive weight is
// taken.
int drawFromRunningSums(const double *sums, int n, seedWord &seeds);

// Shuffles n ints in place with n draws.
void randomPermute(int *array, int n, seedWord &seeds);
