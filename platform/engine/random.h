// The one shared random generator, a Mersenne twister (MT19937). Every random draw of the game
// and the engine goes through it, so a run is reproducible for a given seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <random>

namespace eng {

/// MT19937: exactly the numbers of std::mt19937 for the same seed, made faster (the game draws a
/// million numbers a minute in a busy cascade, mostly for particles). Its result type, minimum
/// and maximum are std::mt19937's, so std::shuffle and the standard distributions treat it the
/// same way and draw the same results from it.
class Mt19937 {
 public:
  using result_type = std::mt19937::result_type;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xffffffffu; }
  static constexpr uint32_t default_seed = 5489u;

  explicit Mt19937(uint32_t seed = default_seed) { this->seed(seed); }
  void seed(uint32_t seed);
  result_type operator()() {
    if (next_ >= kWords) refill();
    uint32_t y = state_[next_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }

 private:
  static constexpr size_t kWords = 624;
  /// Makes the next 624 words of state (the twist).
  void refill();
  uint32_t state_[kWords];
  size_t next_ = kWords;
};

/// The shared generator.
Mt19937& rng();
/// Reseeds it. The seed is also kept as the explicit seed for takeExplicitSeed().
void seedRandom(uint32_t seed);
/// The seed given to seedRandom since the last call of this function, if any (then true, and
/// it is forgotten). The game starts a level attempt with it, so the first attempt after
/// `--seed S` or a test's seeding plays with exactly that seed.
bool takeExplicitSeed(uint32_t& seed);
/// A uniform integer in [lo, hi] (both inclusive; a reversed range is swapped). The same
/// numbers as libstdc++'s std::uniform_int_distribution, on every platform.
int randomInt(int lo, int hi);
/// A uniform index in [0, n) drawn from `g`, a generator of 32-bit words (Mt19937,
/// std::mt19937): the numbers libstdc++'s std::uniform_int_distribution draws (Lemire's
/// multiply-and-reject, one draw at least, even for n = 1), on every platform; the browser's
/// standard library draws others. n must be 1 to 2^32 - 1.
template <class G>
uint32_t uniformBelow(G& g, uint32_t n) {
  uint64_t product = uint64_t(uint32_t(g())) * n;
  uint32_t low = uint32_t(product);
  if (low < n) {
    const uint32_t threshold = uint32_t(-n) % n;
    while (low < threshold) {
      product = uint64_t(uint32_t(g())) * n;
      low = uint32_t(product);
    }
  }
  return uint32_t(product >> 32);
}

/// std::shuffle exactly as libstdc++ deals it (while the generator's range allows, two swap
/// positions from one draw), so a shuffle gives the same order on the desktop and in the
/// browser for the same seed.
template <class It, class G>
void shuffle(It first, It last, G& g) {
  if (first == last) return;
  const uint64_t n = uint64_t(last - first);
  if (0xffffffffull / n >= n) {
    It i = first + 1;
    // An even count leaves an odd number of swaps: the first one alone.
    if (n % 2 == 0) {
      std::iter_swap(i, first + uniformBelow(g, 2));
      ++i;
    }
    while (i != last) {
      const uint32_t range = uint32_t(i - first) + 1;
      const uint32_t x = uniformBelow(g, range * (range + 1));
      std::iter_swap(i, first + x / (range + 1));
      ++i;
      std::iter_swap(i, first + x % (range + 1));
      ++i;
    }
    return;
  }
  for (It i = first + 1; i != last; ++i) std::iter_swap(i, first + uniformBelow(g, uint32_t(i - first) + 1));
}

/// A uniform float in [-1, 1) (particles' variances), the same on every platform.
float randomMinus1To1();
/// `count` such floats in a row: the same numbers as as many calls, for less (a particle's dozen
/// and a half).
void randomMinus1To1(float* out, int count);

}  // namespace eng
