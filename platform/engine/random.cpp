// The one shared random generator.
#include "random.h"

#include <utility>

namespace eng {

void Mt19937::seed(uint32_t seed) {
  state_[0] = seed;
  for (uint32_t i = 1; i < kWords; ++i)
    state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
  next_ = kWords;
}

namespace {
constexpr size_t kShift = 397;  // MT19937's middle word distance
// One word of the twist: the top bit of `a` and the low 31 bits of `b`, mixed into `far`.
inline uint32_t twist(uint32_t a, uint32_t b, uint32_t far) {
  const uint32_t y = (a & 0x80000000u) | (b & 0x7fffffffu);
  return far ^ (y >> 1) ^ (0x9908b0dfu & (0u - (y & 1u)));  // no branch on the low bit
}
}  // namespace

void Mt19937::refill() {
  // The same three stretches as the reference algorithm: words whose partner 397 on is still
  // old, words whose partner (wrapped round) is already new, and the last word.
  uint32_t* x = state_;
  size_t k = 0;
  for (; k < kWords - kShift; ++k) x[k] = twist(x[k], x[k + 1], x[k + kShift]);
  for (; k < kWords - 1; ++k) x[k] = twist(x[k], x[k + 1], x[k + kShift - kWords]);
  x[kWords - 1] = twist(x[kWords - 1], x[0], x[kShift - 1]);
  next_ = 0;
}

Mt19937& rng() {
  static Mt19937 gen;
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

namespace {
// A draw of the generator as a float in [-1, 1): the 32 bits scaled to [0, 1) (rounded to float,
// so the top few land on 1 and are kept just below it), then stretched.
float minus1To1(uint32_t bits) {
  float unit = float(bits) / 4294967296.0f;
  if (unit >= 1.0f) unit = 0x1.fffffep-1f;  // the float just below 1
  return -1.0f + 2.0f * unit;
}
}  // namespace

float randomMinus1To1() { return minus1To1(uint32_t(rng()())); }

void randomMinus1To1(float* out, int count) {
  Mt19937& gen = rng();
  for (int i = 0; i < count; ++i) out[i] = minus1To1(uint32_t(gen()));
}

}  // namespace eng
