#include "shooting/Wind.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qs::kit {

namespace {
// Enabled winds, the newest last: a level's wind enables with its level.
std::vector<Ref<Wind>> g_winds;
} // namespace

Vec3 Wind::velocityAt(double time) const {
    const double period = std::max(gustSeconds, 1.0f);
    const double w = 2 * 3.14159265358979 / period;
    // Two unrelated cycles make a gust pattern that does not repeat within a level; their sum stays in
    // [-1, 1], so the speed stays within the gust's bounds.
    const double g = 0.6 * std::sin(w * time) + 0.4 * std::sin(2.7 * w * time + 1.3);
    const float s = std::max(0.0f, speed + gust * static_cast<float>(g));
    const float bearing = (direction + veer * static_cast<float>(std::sin(0.59 * w * time + 0.4))) * kDeg2Rad;
    return Vec3{std::sin(bearing), 0, std::cos(bearing)} * s;
}

const Wind* Wind::active() {
    while (!g_winds.empty() && !g_winds.back())
        g_winds.pop_back();
    return g_winds.empty() ? nullptr : g_winds.back().get();
}

void Wind::onEnable() {
    g_winds.push_back(Ref<Wind>(this));
}

void Wind::onDisable() {
    std::erase_if(g_winds, [this](const Ref<Wind>& w) { return !w || w.get() == this; });
}

void Wind::describe(TypeBuilder<Wind>& t) {
    t.field("speed", &Wind::speed)
        .field("direction", &Wind::direction)
        .field("gust", &Wind::gust)
        .field("veer", &Wind::veer)
        .field("gustSeconds", &Wind::gustSeconds);
}

} // namespace qs::kit
