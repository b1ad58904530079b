#include "core/Random.h"

#include <cmath>
#include <limits>
#include <random>
#include <utility>

namespace qs::random {

namespace {
std::mt19937_64& engine() {
    static std::mt19937_64 e(20261223);
    return e;
}
} // namespace

void seed(std::uint64_t s) {
    engine().seed(s);
}

std::uint64_t reseed() {
    const std::uint64_t s = engine()();
    engine().seed(s);
    return s;
}

int range(int a, int b) {
    if (a == b) return a;
    if (a < b) return std::uniform_int_distribution<int>(a, b - 1)(engine());
    return std::uniform_int_distribution<int>(b + 1, a)(engine());
}

float range(float a, float b) {
    if (a > b) std::swap(a, b);
    if (a == b) return a;
    // uniform_real_distribution excludes its upper end; widen it by one step so that b itself can be drawn.
    float hi = std::nextafter(b, std::numeric_limits<float>::infinity());
    float v = std::uniform_real_distribution<float>(a, hi)(engine());
    return v > b ? b : v;
}

float value() {
    return range(0.0f, 1.0f);
}

} // namespace qs::random
