// The bullet's exterior ballistics against a reference integration written here apart from the game's code
// (double precision, a classic fourth-order step a hundred times finer), and the wind's drift.

#include "shooting/Ballistics.h"
#include "shooting/Wind.h"

#include "core/Runtime.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace qs;
using namespace qs::kit;

namespace {

// The G7 drag function as published (Mach, drag coefficient), typed in again for the reference.
const std::vector<std::array<double, 2>> kG7Reference = {
    {0.00, 0.1198}, {0.05, 0.1197},  {0.10, 0.1196}, {0.15, 0.1194},  {0.20, 0.1193}, {0.25, 0.1194},
    {0.30, 0.1194}, {0.35, 0.1194},  {0.40, 0.1193}, {0.45, 0.1193},  {0.50, 0.1194}, {0.55, 0.1193},
    {0.60, 0.1194}, {0.65, 0.1197},  {0.70, 0.1202}, {0.725, 0.1207}, {0.75, 0.1215}, {0.775, 0.1226},
    {0.80, 0.1242}, {0.825, 0.1266}, {0.85, 0.1306}, {0.875, 0.1368}, {0.90, 0.1464}, {0.925, 0.1660},
    {0.95, 0.2054}, {0.975, 0.2993}, {1.0, 0.3803},  {1.025, 0.4015}, {1.05, 0.4043}, {1.075, 0.4034},
    {1.10, 0.4014}, {1.125, 0.3987}, {1.15, 0.3955}, {1.20, 0.3884},  {1.25, 0.3810}, {1.30, 0.3732},
    {1.35, 0.3657}, {1.40, 0.3580},  {1.50, 0.3440}, {1.55, 0.3376},  {1.60, 0.3315}, {1.65, 0.3260},
    {1.70, 0.3209}, {1.75, 0.3160},  {1.80, 0.3117}, {1.85, 0.3078},  {1.90, 0.3042}, {1.95, 0.3010},
    {2.00, 0.2980}, {2.05, 0.2951},  {2.10, 0.2922}, {2.15, 0.2892},  {2.20, 0.2864}, {2.25, 0.2835},
    {2.30, 0.2807}, {2.35, 0.2779},  {2.40, 0.2752}, {2.45, 0.2725},  {2.50, 0.2697}, {2.55, 0.2670},
    {2.60, 0.2643}, {2.65, 0.2615},  {2.70, 0.2588}, {2.75, 0.2561},  {2.80, 0.2533}, {2.85, 0.2506},
    {2.90, 0.2479}, {2.95, 0.2451},  {3.00, 0.2424},
};

double referenceCd(double mach) {
    if (mach <= kG7Reference.front()[0]) return kG7Reference.front()[1];
    for (std::size_t i = 1; i < kG7Reference.size(); ++i)
        if (mach <= kG7Reference[i][0]) {
            const auto& a = kG7Reference[i - 1];
            const auto& b = kG7Reference[i];
            return a[1] + (b[1] - a[1]) * (mach - a[0]) / (b[0] - a[0]);
        }
    return kG7Reference.back()[1];
}

struct D3 {
    double x = 0, y = 0, z = 0;
    D3 operator+(D3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    D3 operator*(double s) const { return {x * s, y * s, z * s}; }
};

// Drag per unit mass of a bullet of ballistic coefficient bc (lb/in²): ½ρv²Cd·A/m of the reference
// projectile (1 lb, 1 in across), divided by bc.
D3 referenceAcceleration(D3 v, D3 wind, double bc) {
    const double rho = 1.225, sound = 340.3;
    const double area = 3.141592653589793 / 4 * 0.0254 * 0.0254, mass = 0.45359237;
    D3 air{v.x - wind.x, v.y - wind.y, v.z - wind.z};
    const double speed = std::sqrt(air.x * air.x + air.y * air.y + air.z * air.z);
    const double k = bc > 0 ? 0.5 * rho * referenceCd(speed / sound) * area / mass / bc * speed : 0;
    return {-k * air.x, -9.81 - k * air.y, -k * air.z};
}

struct ReferencePoint {
    double drop, drift, time;
};

// Level launch along +Z from the origin; where the bullet is at each `range` (linear within the 0.1 ms step).
std::vector<ReferencePoint> referenceFlight(double speed, double bc, D3 wind,
                                            const std::vector<double>& ranges) {
    D3 p{}, v{0, 0, speed};
    double t = 0;
    const double h = 1e-4;
    std::vector<ReferencePoint> out;
    std::size_t next = 0;
    while (next < ranges.size() && t < 6) {
        auto f = [&](D3 vel) { return referenceAcceleration(vel, wind, bc); };
        D3 k1v = f(v), k1p = v;
        D3 k2v = f(v + k1v * (h / 2)), k2p = v + k1v * (h / 2);
        D3 k3v = f(v + k2v * (h / 2)), k3p = v + k2v * (h / 2);
        D3 k4v = f(v + k3v * h), k4p = v + k3v * h;
        D3 np = p + (k1p + k2p * 2 + k3p * 2 + k4p) * (h / 6);
        D3 nv = v + (k1v + k2v * 2 + k3v * 2 + k4v) * (h / 6);
        while (next < ranges.size() && np.z >= ranges[next]) {
            const double s = (ranges[next] - p.z) / (np.z - p.z);
            out.push_back({-(p.y + (np.y - p.y) * s), p.x + (np.x - p.x) * s, t + h * s});
            ++next;
        }
        p = np, v = nv, t += h;
    }
    return out;
}

struct BallisticsTest : ::testing::Test {
    Runtime rt;
    Wind* wind(float speed, float direction) {
        Wind* w = rt.createObject("Wind")->addComponent<Wind>();
        w->speed = speed;
        w->direction = direction;
        return w;
    }
    /// The game's flight to `range`, launched level along +Z from the origin at game time 0.
    ballistics::Flight fly(float speed, float bc, float range) {
        ballistics::Flight f{{}, {0, 0, speed}, 0};
        EXPECT_TRUE(ballistics::flyTo(f, {bc, 9.81f}, {}, Vec3::forward(), range));
        return f;
    }
};

TEST_F(BallisticsTest, DropAndDriftAgreeWithAnIndependentIntegrationFrom100To800Metres) {
    // The five rifles' bullets (muzzle velocity, G7 coefficient) in a 5 m/s wind from the left.
    const std::vector<double> ranges{100, 200, 300, 400, 500, 600, 700, 800};
    struct Case {
        float speed, bc;
    };
    for (Case c :
         {Case{700, 0.20f}, Case{750, 0.23f}, Case{800, 0.26f}, Case{850, 0.29f}, Case{900, 0.32f}}) {
        SCOPED_TRACE(testing::Message() << c.speed << " m/s, G7 " << c.bc);
        Wind* w = wind(5, 90);
        const std::vector<ReferencePoint> ref = referenceFlight(c.speed, c.bc, {5, 0, 0}, ranges);
        ASSERT_EQ(ref.size(), ranges.size());
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            SCOPED_TRACE(ranges[i]);
            const ballistics::Flight f = fly(c.speed, c.bc, static_cast<float>(ranges[i]));
            EXPECT_NEAR(-f.position.y, ref[i].drop, 0.01 * ref[i].drop);
            EXPECT_NEAR(f.position.x, ref[i].drift, 0.01 * ref[i].drift);
            EXPECT_NEAR(f.time, ref[i].time, 0.01 * ref[i].time);
        }
        rt.destroy(&w->gameObject());
        rt.step(0.01f);
    }
}

TEST_F(BallisticsTest, WithoutDragTheDropIsHalfGTSquared) {
    for (float range : {100.0f, 400.0f, 800.0f}) {
        const ballistics::Flight f = fly(800, 0, range);
        const double t = range / 800.0;
        EXPECT_NEAR(f.time, t, 1e-5);
        EXPECT_NEAR(-f.position.y, 0.5 * 9.81 * t * t, 1e-3 * 0.5 * 9.81 * t * t) << range;
    }
}

TEST_F(BallisticsTest, CrosswindDriftGrowsWithTheWindAndHeadOrTailWindDriftsNothing) {
    // Drift at 300 m of the weakest rifle's bullet, the wind blowing toward +X (from the shooter's left).
    float last = 0;
    for (float speed : {1.0f, 2.0f, 4.0f, 8.0f}) {
        Wind* w = wind(speed, 90);
        const float drift = fly(700, 0.2f, 300).position.x;
        EXPECT_GT(drift, last * 1.8f) << speed << " m/s";
        last = drift;
        rt.destroy(&w->gameObject());
        rt.step(0.01f);
    }
    EXPECT_GT(last, 0.3f) << "an 8 m/s crosswind moves a 300 m shot by a hand's width and more";
    const float still = -fly(700, 0.2f, 300).position.y;
    for (float bearing : {0.0f, 180.0f}) {
        Wind* w = wind(8, bearing);
        const ballistics::Flight f = fly(700, 0.2f, 300);
        EXPECT_NEAR(f.position.x, 0, 1e-4) << bearing;
        // A tail wind carries the bullet (less drop), a head wind holds it back (more).
        if (bearing == 0)
            EXPECT_LT(-f.position.y, still);
        else
            EXPECT_GT(-f.position.y, still);
        rt.destroy(&w->gameObject());
        rt.step(0.01f);
    }
}

TEST_F(BallisticsTest, GustsStayWithinTheirBoundsAndTheActiveWindIsTheLastEnabled) {
    Wind* w = wind(4, 90);
    w->gust = 1.5f;
    w->veer = 10;
    float lowest = 100, highest = 0;
    for (int i = 0; i < 2000; ++i) {
        const Vec3 v = w->velocityAt(i * 0.1);
        lowest = std::min(lowest, v.length());
        highest = std::max(highest, v.length());
        EXPECT_LE(std::abs(std::atan2(v.z, v.x)) * kRad2Deg, 10.01f);
    }
    EXPECT_GE(lowest, 2.5f - 1e-3f);
    EXPECT_LE(highest, 5.5f + 1e-3f);
    EXPECT_GT(highest - lowest, 2.0f) << "the wind gusts";
    Wind* other = wind(1, 0);
    EXPECT_EQ(Wind::active(), other);
    other->gameObject().setActive(false);
    EXPECT_EQ(Wind::active(), w);
    rt.destroy(&w->gameObject());
    rt.step(0.01f);
    EXPECT_EQ(Wind::active(), nullptr);
    EXPECT_EQ(Wind::at(3).length(), 0);
}

} // namespace
