#pragma once
// The game's one seeded random generator. A fixed seed makes a run repeatable.

#include <cstdint>

namespace qs::random {

void seed(std::uint64_t seed);
/// Seeds the generator with a seed drawn from it and returns that seed: a point (a recording's start) from
/// which the same seed repeats the same draws.
std::uint64_t reseed();
/// A whole number from `a` up to but not including `b`; equal ends give `a`; reversed ends give a number
/// above `b` up to and including `a`.
int range(int a, int b);
/// A float between the two bounds, both bounds included (order of the bounds does not matter).
float range(float a, float b);
/// A float in [0, 1].
float value();

} // namespace qs::random
