// The extreme-value (Gumbel) law that the optima of many searches follow:
// fitted to a sample of optima by its moments, and its upper tail.
#pragma once

#include <vector>

// A Gumbel law P(X < x) = exp(-exp(-(x - location) / scale)), with the
// sample's mean and standard deviation it was fitted from.
struct GumbelFit {
  double mean = 0, sd = 0;
  double location = 0, scale = 1;
};

// The law of the sample's mean and standard deviation: scale sd * sqrt(6) /
// pi, location mean - Euler's constant * scale. The scale never falls below
// a thousandth of the mean's size (at least 1e-3 * sqrt(6) / pi), so a
// sample that never varies does not make every higher value infinitely
// rare. At least two values.
GumbelFit fitGumbel(const std::vector<double> &sample);

// log10 of the chance that a value of the law reaches x; exact far into the
// tail, where the chance is below what a double holds.
double gumbelLog10Tail(const GumbelFit &law, double x);
