// Numeric helpers.
#include "common/mathx.h"

#include <cmath>

double logWithCheck(double x, float base) {
  if (!(x > 0)) return 0;
  if (base == 1) return std::log(x);
  if (base < 0) return -1000;
  return std::log(x) / std::log(static_cast<double>(base));
}
