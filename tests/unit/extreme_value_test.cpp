// The Gumbel law fitted to search optima, held to a sample drawn from a
// known law.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "search/extreme_value.h"

namespace {

constexpr double kEuler = 0.5772156649015329;

// log10 P(X >= x) for the Gumbel law of that location and scale.
double trueLog10Tail(double location, double scale, double x) {
  const double z = (x - location) / scale;
  return z > 30 ? -z / std::log(10.0) : std::log10(-std::expm1(-std::exp(-z)));
}

// 20000 values of the law of location 40 and scale 3, drawn by inverting its
// distribution. The fit by moments must find the law within its sampling
// error (four standard errors), and the tail it gives must match both the
// law's and the sample's own share of values at least as high.
TEST(GumbelFit, RecoversAKnownLawAndItsTail) {
  const double location = 40, scale = 3;
  const int n = 20000;
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> uniform(0, 1);
  std::vector<double> sample(n);
  for (double &x : sample) x = location - scale * std::log(-std::log(uniform(rng)));

  const GumbelFit law = fitGumbel(sample);
  // Standard errors: the mean's sd / sqrt(n); the sd's about sd * sqrt((kurtosis - 1) / 4n),
  // kurtosis 5.4 for this law.
  const double sd = scale * M_PI / std::sqrt(6.0);
  const double seMean = sd / std::sqrt(n);
  const double seScale = scale * std::sqrt(4.4 / (4.0 * n));
  EXPECT_NEAR(law.mean, location + kEuler * scale, 4 * seMean);
  EXPECT_NEAR(law.scale, scale, 4 * seScale);
  EXPECT_NEAR(law.location, location, 4 * (seMean + kEuler * seScale));

  std::sort(sample.begin(), sample.end());
  for (double x : {38.0, 43.0, 49.0, 55.0, 61.0, 90.0, 250.0}) {
    SCOPED_TRACE(x);
    const double truth = trueLog10Tail(location, scale, x);
    // The fit's errors move z = (x - location) / scale by about
    // (seLocation + z seScale) / scale; four of those.
    const double z = (x - location) / scale;
    const double dz = 4 * ((seMean + kEuler * seScale) + std::fabs(z) * seScale) / scale;
    const double slope = std::max(1.0, z) / std::log(10.0);  // |d log10 P / dz|, about
    EXPECT_NEAR(gumbelLog10Tail(law, x), truth, dz * slope + 1e-9);
    // Where the sample reaches, its share at or above x agrees (binomial
    // error, four standard deviations).
    const double reached =
        static_cast<double>(sample.end() - std::lower_bound(sample.begin(), sample.end(), x)) / n;
    if (reached * n >= 50) {
      const double p = std::pow(10.0, gumbelLog10Tail(law, x));
      EXPECT_NEAR(reached, p, 4 * std::sqrt(p * (1 - p) / n));
    }
  }
}

// A sample that never varies keeps a scale of its own, so that a value above
// it is rare but not infinitely so, and the tail falls as the value rises.
TEST(GumbelFit, ConstantSampleAndFarTail) {
  const GumbelFit flat = fitGumbel(std::vector<double>(8, 12.0));
  EXPECT_EQ(flat.sd, 0);
  EXPECT_NEAR(flat.scale, 12e-3 * std::sqrt(6.0) / M_PI, 1e-15);
  const double above = gumbelLog10Tail(flat, 12.5);
  EXPECT_TRUE(std::isfinite(above));
  EXPECT_LT(above, -10);
  EXPECT_LT(gumbelLog10Tail(flat, 13.0), above);
  // Far below the location every value reaches it.
  EXPECT_NEAR(gumbelLog10Tail(flat, 0.0), 0, 1e-12);
}

}  // namespace
