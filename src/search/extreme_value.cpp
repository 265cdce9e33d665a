// The Gumbel law of search optima: its fit by moments and its upper tail.
#include "search/extreme_value.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

GumbelFit fitGumbel(const std::vector<double> &sample) {
  GumbelFit law;
  const double k = static_cast<double>(sample.size());
  const double mean = std::accumulate(sample.begin(), sample.end(), 0.0) / k;
  double var = 0;
  for (double x : sample) var += (x - mean) * (x - mean);
  var /= (k - 1);
  law.mean = mean;
  law.sd = std::sqrt(var);
  law.scale = std::max(law.sd, 1e-3 * std::max(1.0, std::fabs(mean))) * std::sqrt(6.0) /
              std::numbers::pi;
  law.location = mean - 0.5772156649 * law.scale;
  return law;
}

double gumbelLog10Tail(const GumbelFit &law, double x) {
  const double z = (x - law.location) / law.scale;
  // P(X >= x) = 1 - exp(-exp(-z)); far in the tail that is exp(-z).
  return z > 30 ? -z / std::log(10.0) : std::log10(-std::expm1(-std::exp(-z)));
}
