/*
 * Moves a bullet through gravity, air drag and wind in small time steps. `acceleration` looks up a
 * drag coefficient for the speed through the air and adds the drag to gravity, and `step` applies
 * the result. `advance` covers a given time, while `flyTo` steps until a distance is reached and
 * interpolates back to it. The bullet's state lives in the caller's `Flight`, so a path can be
 * predicted on a copy.
 */
#include "shooting/Ballistics.h"

#include "shooting/Wind.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qs::kit::ballistics {

namespace {

struct Row {
    float mach, cd;
};

// The G7 standard drag function (the long boat-tail reference projectile), Mach number against drag
// coefficient, as published.
constexpr Row kG7[] = {
    {0.00f, 0.1198f},  {0.05f, 0.1197f},  {0.10f, 0.1196f},  {0.15f, 0.1194f},  {0.20f, 0.1193f},
    {0.25f, 0.1194f},  {0.30f, 0.1194f},  {0.35f, 0.1194f},  {0.40f, 0.1193f},  {0.45f, 0.1193f},
    {0.50f, 0.1194f},  {0.55f, 0.1193f},  {0.60f, 0.1194f},  {0.65f, 0.1197f},  {0.70f, 0.1202f},
    {0.725f, 0.1207f}, {0.75f, 0.1215f},  {0.775f, 0.1226f}, {0.80f, 0.1242f},  {0.825f, 0.1266f},
    {0.85f, 0.1306f},  {0.875f, 0.1368f}, {0.90f, 0.1464f},  {0.925f, 0.1660f}, {0.95f, 0.2054f},
    {0.975f, 0.2993f}, {1.0f, 0.3803f},   {1.025f, 0.4015f}, {1.05f, 0.4043f},  {1.075f, 0.4034f},
    {1.10f, 0.4014f},  {1.125f, 0.3987f}, {1.15f, 0.3955f},  {1.20f, 0.3884f},  {1.25f, 0.3810f},
    {1.30f, 0.3732f},  {1.35f, 0.3657f},  {1.40f, 0.3580f},  {1.50f, 0.3440f},  {1.55f, 0.3376f},
    {1.60f, 0.3315f},  {1.65f, 0.3260f},  {1.70f, 0.3209f},  {1.75f, 0.3160f},  {1.80f, 0.3117f},
    {1.85f, 0.3078f},  {1.90f, 0.3042f},  {1.95f, 0.3010f},  {2.00f, 0.2980f},  {2.05f, 0.2951f},
    {2.10f, 0.2922f},  {2.15f, 0.2892f},  {2.20f, 0.2864f},  {2.25f, 0.2835f},  {2.30f, 0.2807f},
    {2.35f, 0.2779f},  {2.40f, 0.2752f},  {2.45f, 0.2725f},  {2.50f, 0.2697f},  {2.55f, 0.2670f},
    {2.60f, 0.2643f},  {2.65f, 0.2615f},  {2.70f, 0.2588f},  {2.75f, 0.2561f},  {2.80f, 0.2533f},
    {2.85f, 0.2506f},  {2.90f, 0.2479f},  {2.95f, 0.2451f},  {3.00f, 0.2424f},  {3.10f, 0.2368f},
    {3.20f, 0.2313f},  {3.30f, 0.2258f},  {3.40f, 0.2205f},  {3.50f, 0.2154f},  {3.60f, 0.2106f},
    {3.70f, 0.2060f},  {3.80f, 0.2017f},  {3.90f, 0.1975f},  {4.00f, 0.1935f},  {4.20f, 0.1861f},
    {4.40f, 0.1793f},  {4.60f, 0.1730f},  {4.80f, 0.1672f},  {5.00f, 0.1618f},
};

// The standard projectile weighs 1 lb and is 1 in across, so a ballistic coefficient in lb/in² times
// 703.07 is kg/m²; drag per unit mass is then ½ρv²·Cd·(π/4)d²/m = ρv²·Cd·(π/8)/(BC in kg/m²).
constexpr float kPerBallisticCoefficient = 3.14159265f / 8.0f / 703.0696f;

} // namespace

float g7DragCoefficient(float mach) {
    if (mach <= kG7[0].mach) return kG7[0].cd;
    const Row* end = std::end(kG7);
    // Finds the first row above `mach`, which needs the rows in rising Mach order. The checks
    // before and after it leave a row on both sides, so `hi - 1` stays inside the table.
    const Row* hi =
        std::upper_bound(std::begin(kG7), end, mach, [](float m, const Row& r) { return m < r.mach; });
    if (hi == end) return kG7[std::size(kG7) - 1].cd;
    const Row* lo = hi - 1;
    // Mach 0.9125 lies halfway between the rows 0.90 (0.1464) and 0.925 (0.1660), which gives
    // 0.1562.
    return lo->cd + (hi->cd - lo->cd) * (mach - lo->mach) / (hi->mach - lo->mach);
}

Vec3 acceleration(const Projectile& p, Vec3 velocity, Vec3 wind) {
    Vec3 a{0, -p.gravity, 0};
    // Also keeps the division by the coefficient below away from 0.
    if (p.ballisticCoefficient <= 0) return a;
    // Drag follows motion relative to the air: at 800 m/s with a 10 m/s tailwind the bullet meets
    // it at 790.
    const Vec3 air = velocity - wind;
    const float speed = air.length();
    const float cd = g7DragCoefficient(speed / kSpeedOfSound);
    // `air` is not normalised, so multiplying it by `speed` gives the squared speed along the
    // motion; the minus sign turns it into a brake.
    return a - air * (kAirDensity * cd * kPerBallisticCoefficient / p.ballisticCoefficient * speed);
}

void step(Flight& f, const Projectile& p, float h) {
    const Vec3 wind = p.inWind ? Wind::at(f.time + 0.5 * h) : Vec3{};
    // The half-way velocity moves the bullet, and the acceleration at that velocity changes its
    // speed. From rest under gravity alone, with h = 1, `mid` is -4.905 and the bullet falls 4.905
    // m, the exact value.
    const Vec3 mid = f.velocity + acceleration(p, f.velocity, wind) * (0.5f * h);
    f.position += mid * h;
    f.velocity += acceleration(p, mid, wind) * h;
    f.time += h;
}

void advance(Flight& f, const Projectile& p, float dt) {
    if (dt <= 0) return;
    // Rounded up so that no step exceeds `kStep`: 0.01 s is 2.4 steps long, so it is cut into 3 of
    // about 0.0033 s.
    const int n = std::max(1, static_cast<int>(std::ceil(dt / kStep)));
    const float h = dt / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
        step(f, p, h);
}

bool flyTo(Flight& f, const Projectile& p, Vec3 from, Vec3 axis, float range, float maxSeconds) {
    const double until = f.time + maxSeconds;
    float along = dot(f.position - from, axis);
    while (along < range) {
        // Checked before each step, so the flight can pass the limit by up to one step; on failure
        // `f` stays where it got to.
        if (f.time >= until) return false;
        const Flight before = f;
        step(f, p, kStep);
        const float next = dot(f.position - from, axis);
        if (next <= along) return false; // falling away, never getting there
        if (next >= range) {
            // `range` lies beyond `along` and no further than `next`, so `t` is above 0 and at
            // most 1: from 99 to 102 with a range of 100 it is a third.
            const float t = (range - along) / (next - along);
            f.position = lerp(before.position, f.position, t);
            f.velocity = lerp(before.velocity, f.velocity, t);
            f.time = before.time + (f.time - before.time) * t;
            return true;
        }
        along = next;
    }
    // Reached only when the start is already at or past the range; `f` is then unchanged.
    return true;
}

} // namespace qs::kit::ballistics
