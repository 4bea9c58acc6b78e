// The shared generator: a seed gives the same numbers on every platform (the desktop and the
// browser build use different standard libraries), so a bug report replays anywhere.
#include <gtest/gtest.h>

#include <vector>

#include "engine/random.h"

TEST(Random, ASeedDrawsTheSameNumbersEverywhere) {
  // Recorded once; any standard library, compiler or platform must draw exactly these.
  eng::seedRandom(1);
  std::vector<int> colours;
  for (int i = 0; i < 12; ++i) colours.push_back(eng::randomInt(1, 5));
  EXPECT_EQ(colours, (std::vector<int>{3, 5, 4, 5, 1, 1, 2, 5, 1, 2, 1, 2}));

  eng::seedRandom(1);
  EXPECT_EQ(eng::randomInt(-1000000, 1000000), -165956);
  EXPECT_EQ(eng::randomInt(-1000000, 1000000), 994370);

  eng::seedRandom(1);
  EXPECT_FLOAT_EQ(eng::randomMinus1To1(), -0.16595602f);
  EXPECT_FLOAT_EQ(eng::randomMinus1To1(), 0.994369626f);
}

TEST(Random, RangesStayInsideTheirBounds) {
  eng::seedRandom(42);
  for (int i = 0; i < 10000; ++i) {
    int v = eng::randomInt(0, 7);
    ASSERT_TRUE(v >= 0 && v <= 7) << v;
    int r = eng::randomInt(5, 1);  // reversed: same as [1, 5]
    ASSERT_TRUE(r >= 1 && r <= 5) << r;
    float f = eng::randomMinus1To1();
    ASSERT_TRUE(f >= -1.0f && f < 1.0f) << f;
  }
  EXPECT_EQ(eng::randomInt(3, 3), 3);
  eng::randomInt(INT32_MIN, INT32_MAX);  // the whole range is a valid request
}
