// The shared generator: a seed gives the same numbers on every platform (the desktop and the
// browser build use different standard libraries), so a bug report replays anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <type_traits>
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

TEST(Random, ABatchOfFloatsIsTheSameAsOneAtATime) {
  // Particles draw their numbers in batches: the same floats, bit for bit, as single draws and
  // as the plain formula on the generator's output.
  std::mt19937 reference(7);
  eng::seedRandom(7);
  std::vector<float> singles(1000), batch(1000);
  for (float& f : singles) f = eng::randomMinus1To1();
  eng::seedRandom(7);
  eng::randomMinus1To1(batch.data(), 1);
  eng::randomMinus1To1(batch.data() + 1, 999);
  for (size_t i = 0; i < batch.size(); ++i) {
    float unit = std::min(float(reference()) / 4294967296.0f, std::nextafter(1.0f, 0.0f));
    ASSERT_EQ(singles[i], -1.0f + 2.0f * unit) << i;
    ASSERT_EQ(batch[i], singles[i]) << i;
  }
  EXPECT_EQ(eng::randomInt(0, 1000000), std::uniform_int_distribution<int>(0, 1000000)(reference));
}

TEST(Random, TheGeneratorIsStdMt19937) {
  // Seeds at the edges and in between, over several refills of the state; then the standard
  // library's own users of a generator (a shuffle, a distribution) draw alike from both.
  for (uint32_t seed : {0u, 1u, 5489u, 0x7fffffffu, 0xffffffffu, 2024u}) {
    SCOPED_TRACE(seed);
    eng::Mt19937 ours(seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(ours(), reference()) << i;
    std::vector<int> a(40), b(40);
    for (int i = 0; i < 40; ++i) a[i] = b[i] = i;
    std::shuffle(a.begin(), a.end(), ours);
    std::shuffle(b.begin(), b.end(), reference);
    EXPECT_EQ(a, b);
    std::uniform_int_distribution<int> colours(1, 5);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(colours(ours), colours(reference));
  }
  eng::Mt19937 unseeded;
  std::mt19937 unseededReference;
  EXPECT_EQ(unseeded(), unseededReference());
  static_assert(std::is_same_v<eng::Mt19937::result_type, std::mt19937::result_type>);
}

#ifdef __GLIBCXX__
// The shuffle and the index draw are written out so the browser deals what the desktop deals:
// they must be libstdc++'s own, draw for draw, for every size (odd, even, one, empty).
TEST(Random, TheWrittenOutShuffleAndIndexAreLibstdcxxs) {
  for (uint32_t seed : {1u, 7u, 2024u}) {
    for (int n : {0, 1, 2, 3, 5, 8, 40, 63, 64}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << n << " items");
      std::mt19937 ours(seed), reference(seed);
      std::vector<int> a(n), b(n);
      for (int i = 0; i < n; ++i) a[i] = b[i] = i;
      eng::shuffle(a.begin(), a.end(), ours);
      std::shuffle(b.begin(), b.end(), reference);
      EXPECT_EQ(a, b);
      EXPECT_EQ(ours(), reference());  // the same number of draws
      if (n == 0) continue;
      for (int i = 0; i < 50; ++i)
        ASSERT_EQ(eng::uniformBelow(ours, uint32_t(n)),
                  std::uniform_int_distribution<size_t>(0, size_t(n) - 1)(reference));
    }
  }
}
#endif
