#pragma once
// The wind over a level: a steady speed and direction with gusts that stay within bounds. Bullets drift
// with it, the scope's HUD reads it, the world's flags and dust show it. It is a pure function of game time,
// so a bullet in flight and a prediction of its path see the same gusts.

#include "core/Behaviour.h"
#include "core/Math.h"

namespace qs::kit {

class Wind : public Behaviour {
public:
    /// Mean speed in m/s.
    float speed = 0;
    /// Compass bearing the wind blows toward, in degrees: 0 along +Z, 90 along +X.
    float direction = 90;
    /// Gusts add or take up to this many m/s (never below calm).
    float gust = 0;
    /// Gusts turn the wind by up to this many degrees either way.
    float veer = 0;
    /// Seconds of the slowest gust cycle.
    float gustSeconds = 9;

    /// The air's velocity at game time `time`, m/s.
    Vec3 velocityAt(double time) const;

    /// The wind blowing now (the last one enabled), or nullptr for still air.
    static const Wind* active();
    /// The air's velocity at `time` of the wind blowing now; zero in still air.
    static Vec3 at(double time) {
        const Wind* w = active();
        return w ? w->velocityAt(time) : Vec3{};
    }

    /// The wind blowing now hands its velocity to the renderer (grass, dust) every frame.
    void update() override;
    void onEnable() override;
    void onDisable() override;
    static void describe(TypeBuilder<Wind>& t);
};

/// A flag on a pole that shows the wind: its object turns about Y so that its +Z axis points downwind (the
/// wind's bearing), and the chain of "Segment" children below it waves, faster and flatter as the wind
/// grows; in a calm it hangs and barely stirs.
class WindFlag : public Behaviour {
public:
    /// Waves a full cycle this many times a second at 1 m/s, more in a stronger wind.
    float flutter = 0.9f;
    /// The wave's largest turn of each segment, degrees, in a light wind.
    float waveDegrees = 22;
    /// The wind at which the flag flies flat, m/s.
    float fullWind = 7;

    void update() override;
    static void describe(TypeBuilder<WindFlag>& t);

private:
    float yaw_ = 0;
    bool pointed_ = false;
};

} // namespace qs::kit
