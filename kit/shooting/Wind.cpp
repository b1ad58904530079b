#include "shooting/Wind.h"

#include "core/GameObject.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"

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

void Wind::update() {
    if (active() == this) RenderSettings::wind() = velocityAt(gameObject().runtime().time().time);
}

void Wind::onEnable() {
    g_winds.push_back(Ref<Wind>(this));
}

void Wind::onDisable() {
    std::erase_if(g_winds, [this](const Ref<Wind>& w) { return !w || w.get() == this; });
    if (!active()) RenderSettings::wind() = {};
}

void WindFlag::update() {
    const Runtime& rt = gameObject().runtime();
    const double time = rt.time().time;
    const Vec3 air = Wind::at(time);
    const float speed = air.length();
    // In a near calm the flag keeps the way it last pointed.
    if (speed > 0.05f || !pointed_) {
        yaw_ = speed > 0.05f ? std::atan2(air.x, air.z) * kRad2Deg : transform().eulerAngles().y;
        pointed_ = true;
    }
    transform().setRotation(Quat::euler({0, yaw_, 0}));
    const float strength = std::clamp(speed / std::max(fullWind, 0.1f), 0.0f, 1.0f);
    // Calm: it hangs (the chain leans down) and sways slowly; strong: flat, with a quick small ripple.
    const float droop = 55.0f * (1 - strength) * (1 - strength);
    const float amplitude = waveDegrees * (1.2f - 0.7f * strength);
    const double rate = 2 * 3.14159265358979 * flutter * (0.35 + speed);
    // Flags apart do not wave in step.
    const Vec3 at = transform().position();
    const double phase = rate * time + 0.37 * at.x + 0.61 * at.z;
    Transform* segment = transform().find("Segment");
    for (int i = 0; segment && i < 16; ++i) {
        const float wave =
            amplitude * (i == 0 ? 0.35f : 1.0f) * static_cast<float>(std::sin(phase - 1.1 * i));
        segment->setLocalRotation(Quat::euler({i == 0 ? droop : droop * 0.15f, wave, 0}));
        segment = segment->find("Segment");
    }
}

void WindFlag::describe(TypeBuilder<WindFlag>& t) {
    t.field("flutter", &WindFlag::flutter)
        .field("waveDegrees", &WindFlag::waveDegrees)
        .field("fullWind", &WindFlag::fullWind);
}

void Wind::describe(TypeBuilder<Wind>& t) {
    t.field("speed", &Wind::speed)
        .field("direction", &Wind::direction)
        .field("gust", &Wind::gust)
        .field("veer", &Wind::veer)
        .field("gustSeconds", &Wind::gustSeconds);
}

} // namespace qs::kit
