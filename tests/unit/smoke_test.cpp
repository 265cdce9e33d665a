#include <gtest/gtest.h>

#include <cmath>

#include "common/mathx.h"

TEST(Mathx, LogWithCheck) {
  EXPECT_EQ(logWithCheck(0, 1), 0);
  EXPECT_EQ(logWithCheck(-1, 1), 0);
  EXPECT_NEAR(logWithCheck(8, 2), 3, 1e-12);
  EXPECT_EQ(logWithCheck(8, -1), -1000);
  EXPECT_EQ(logWithCheck(std::nan(""), 1), 0);  // not greater than 0
  EXPECT_EQ(logWithCheck(std::exp(2.5), 1), std::log(std::exp(2.5)));
  EXPECT_EQ(logWithCheck(-1, -1), 0);  // the value is tested before the base
}
