// The shared pages' packer: rectangles stay on the page and apart, and room given back is found
// again.
#include <gtest/gtest.h>

#include <random>

#include "backends/gles2/atlas_packer.h"

using eng::sdl::AtlasPacker;
using eng::sdl::PackRect;

namespace {

bool overlap(const PackRect& a, const PackRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

void expectApartAndInside(const std::vector<PackRect>& placed, int w, int h) {
  for (size_t i = 0; i < placed.size(); ++i) {
    const PackRect& a = placed[i];
    EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= w && a.y + a.h <= h);
    for (size_t j = i + 1; j < placed.size(); ++j) EXPECT_FALSE(overlap(a, placed[j])) << i << " " << j;
  }
}

}  // namespace

TEST(AtlasPacker, FillsAPageExactlyAndRefusesWhatDoesNotFit) {
  AtlasPacker p(1026, 2054);
  PackRect a, b, c, d;
  // Two sheets of 1024 x 512 and one of 1024 x 1024, each with its border: the page is full.
  ASSERT_TRUE(p.insert(1026, 514, a));
  ASSERT_TRUE(p.insert(1026, 514, b));
  ASSERT_TRUE(p.insert(1026, 1026, c));
  expectApartAndInside({a, b, c}, 1026, 2054);
  EXPECT_FALSE(p.insert(1, 1, d));
  EXPECT_FALSE(AtlasPacker(64, 64).insert(65, 1, d));
  EXPECT_FALSE(p.insert(0, 5, d));
  EXPECT_EQ(p.used(), 3);
}

TEST(AtlasPacker, RoomGivenBackIsFoundAgain) {
  // Random pictures until the page is full; then half of them go and come back in another order:
  // they all fit again, and a page emptied is one free rectangle.
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> side(3, 200);
  AtlasPacker p(1026, 1026);
  std::vector<PackRect> placed;
  for (int tries = 0; tries < 2000; ++tries) {
    PackRect r;
    if (p.insert(side(rng), side(rng), r)) placed.push_back(r);
  }
  expectApartAndInside(placed, 1026, 1026);
  ASSERT_GT(placed.size(), 40u);
  std::vector<PackRect> gone;
  for (size_t i = 0; i < placed.size(); i += 2) {
    p.release(placed[i]);
    gone.push_back(placed[i]);
  }
  std::vector<PackRect> kept;
  for (size_t i = 1; i < placed.size(); i += 2) kept.push_back(placed[i]);
  std::shuffle(gone.begin(), gone.end(), rng);
  // Given back one by one, each fits again in the room the others left.
  for (const PackRect& g : gone) {
    PackRect r;
    ASSERT_TRUE(p.insert(g.w, g.h, r));
    kept.push_back(r);
    p.release(r);
    kept.pop_back();
  }
  expectApartAndInside(kept, 1026, 1026);
  for (const PackRect& k : kept) p.release(k);
  EXPECT_EQ(p.used(), 0);
  ASSERT_EQ(p.freeRects().size(), 1u);
  EXPECT_EQ(p.freeRects()[0], (PackRect{0, 0, 1026, 1026}));
}
