// Numeric helpers.
#include "common/mathx.h"

#include <cmath>

double logWithCheck(double x, float base) {
  if (!(x > 0)) return 0;
  if (base == 1) return std::log(x);
  if (base < 0) return -1000;
  return std::log(x) / std::log(static_cast<double>(base));
}

double normalizeWeights(double *weights, int n) {
  const double minusInf = -INFINITY;
  double top = minusInf;
  for (int i = 0; i < n; i++)
    if (weights[i] > top) top = weights[i];
  // Also taken when n is 0 or every weight is NaN, as NaN never compares greater than top.
  if (top == minusInf) {
    for (int i = 0; i < n; i++) weights[i] = 0;
    return 0;
  }
  double sum = 0;
  for (int i = 0; i < n; i++) {
    // Log weights -1000 and -1001 become 1 and about 0.368, where exp alone would give 0 for both.
    weights[i] = weights[i] == minusInf ? 0.0 : std::exp(weights[i] - top);
    sum += weights[i];
  }
  return sum;
}
