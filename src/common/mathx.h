// The few numeric helpers the model's formulas share.
#pragma once

#include <cmath>

// Recounted and recorded doubles agree when they differ by at most this; a
// count that sits within it of its pseudocount is empty.
inline constexpr double kTolerance = 1e-5;

// 0 when x is not greater than 0 (NaN included); ln x when base is 1;
// -1000 when base is below 0; otherwise ln x / ln base.
double logWithCheck(double x, float base);

// L(x) of the model's formulas: logWithCheck(x, 1).
// Inline, as the posterior and the moves call it in their inner loops.
inline double lnCheck(double x) { return x > 0 ? std::log(x) : 0; }

// ln(a + b) from ln a and ln b; ln b may be -inf.
inline double logAdd(double la, double lb) {
  if (la < lb) { const double t = la; la = lb; lb = t; }
  if (lb == -HUGE_VAL) return la;
  return la + std::log1p(std::exp(lb - la));
}

// Turns n log weights into plain weights in place, centred on the largest:
// it becomes 1, so the sum is at least 1 and nothing overflows however far
// the weights spread, and the weights keep their proportions. A log weight
// of -inf becomes 0. Returns the sum; 0 (every weight 0) when all are -inf.
double normalizeWeights(double *weights, int n);
