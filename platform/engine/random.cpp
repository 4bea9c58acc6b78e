// The one shared random generator.
#include "random.h"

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

int randomInt(int lo, int hi) {
  if (lo > hi) std::swap(lo, hi);  // a reversed range would be undefined for the distribution
  return std::uniform_int_distribution<int>(lo, hi)(rng());
}

float randomMinus1To1() { return std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng()); }

}  // namespace eng
