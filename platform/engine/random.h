// The one shared random generator (std::mt19937). Every random draw of the game and the engine
// goes through it, so a run is reproducible for a given seed.
#pragma once

#include <cstdint>
#include <random>

namespace eng {

/// The shared generator.
std::mt19937& rng();
/// Reseeds it.
void seedRandom(uint32_t seed);
/// A uniform integer in [lo, hi] (both inclusive; a reversed range is swapped). The same
/// numbers as libstdc++'s std::uniform_int_distribution, on every platform.
int randomInt(int lo, int hi);
/// A uniform float in [-1, 1) (particles' variances), the same on every platform.
float randomMinus1To1();

}  // namespace eng
