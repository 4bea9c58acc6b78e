// The one shared random generator.
#include "random.h"

#include <cmath>
#include <utility>

namespace eng {

std::mt19937& rng() {
  static std::mt19937 gen;
  return gen;
}

namespace {
bool explicitSeedPending = false;
uint32_t explicitSeed = 0;
}  // namespace

void seedRandom(uint32_t seed) {
  rng().seed(seed);
  explicitSeed = seed;
  explicitSeedPending = true;
}

bool takeExplicitSeed(uint32_t& seed) {
  if (!explicitSeedPending) return false;
  explicitSeedPending = false;
  seed = explicitSeed;
  return true;
}

// Both draws are written out rather than left to the standard library: its distributions are
// not the same on every platform (the browser build's libc++ draws other numbers than the
// desktop's libstdc++ from the same generator), and a seed must replay the same game
// everywhere. These are the algorithms libstdc++ uses, so desktop runs are unchanged.
int randomInt(int lo, int hi) {
  if (lo > hi) std::swap(lo, hi);
  // Lemire's multiply-and-reject: the high 32 bits of draw x range, rejecting the few low
  // products that would make some results more likely.
  const uint32_t range = uint32_t(int64_t(hi) - int64_t(lo)) + 1u;  // 0: all 2^32 values
  if (range == 0) return int(int64_t(lo) + int64_t(rng()()));
  uint64_t product = uint64_t(rng()()) * range;
  uint32_t low = uint32_t(product);
  if (low < range) {
    const uint32_t threshold = uint32_t(-range) % range;
    while (low < threshold) {
      product = uint64_t(rng()()) * range;
      low = uint32_t(product);
    }
  }
  return int(int64_t(lo) + int64_t(product >> 32));
}

float randomMinus1To1() {
  float unit = float(rng()()) / 4294967296.0f;  // [0, 1), rounded to float
  if (unit >= 1.0f) unit = std::nextafter(1.0f, 0.0f);
  return -1.0f + 2.0f * unit;
}

}  // namespace eng
