// The one shared random generator (std::mt19937). Every random draw of the game and the engine
// goes through it, so a run is reproducible for a given seed.
#pragma once

#include <cstdint>
#include <random>

namespace eng {

/// The shared generator.
std::mt19937& rng();
/// Reseeds it. The seed is also kept as the explicit seed for takeExplicitSeed().
void seedRandom(uint32_t seed);
/// The seed given to seedRandom since the last call of this function, if any (then true, and
/// it is forgotten). The game starts a level attempt with it, so the first attempt after
/// `--seed S` or a test's seeding plays with exactly that seed.
bool takeExplicitSeed(uint32_t& seed);
/// A uniform integer in [lo, hi] (both inclusive; a reversed range is swapped). The same
/// numbers as libstdc++'s std::uniform_int_distribution, on every platform.
int randomInt(int lo, int hi);
/// A uniform float in [-1, 1) (particles' variances), the same on every platform.
float randomMinus1To1();

}  // namespace eng
