#include <gtest/gtest.h>

#include "common/mathx.h"

TEST(Mathx, LogWithCheck) {
  EXPECT_EQ(logWithCheck(0, 1), 0);
  EXPECT_EQ(logWithCheck(-1, 1), 0);
  EXPECT_NEAR(logWithCheck(8, 2), 3, 1e-12);
  EXPECT_EQ(logWithCheck(8, -1), -1000);
}
