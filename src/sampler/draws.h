// Every random draw of a run, on the run's seed word, in one place.
#pragma once

#include <cstdint>

// The next value of the run's generator (rand_r on the seed word).
int nextRandom(unsigned int &seeds);

// rand mod n.
int randomInt(unsigned int &seeds, int n);

// A uniform draw in (0, 1): rand / 2^31, repeated while it is 0.
double uniformDraw(unsigned int &seeds);

// First index i in [start, end) with value <= weights[i], or end.
int binarySearchSample(double value, const double *weights, int start, int end);

// Turns q[0..n-1] (sum Q > 0) into running sums of q / Q in place.
void toRunningSums(double *q, int n, double Q);

// Turns q[0..n-1] (sum Q > 0) into running sums in place, draws once and
// returns the chosen slot.
int weightedDraw(double *q, int n, double Q, unsigned int &seeds);

// One uniform draw over running sums made by toRunningSums. Should rounding
// leave the draw above the last sum, the last slot of positive weight is
// taken.
int drawFromRunningSums(const double *sums, int n, unsigned int &seeds);

// Shuffles n ints in place with n draws.
void randomPermute(int *array, int n, unsigned int &seeds);

// Generator calls made so far on this thread (for tests).
std::uint64_t randomCallCount();
