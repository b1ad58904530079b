#pragma once
// Exterior ballistics of a rifle bullet: gravity, the air's drag by the G7 standard drag function, and the
// wind. The bullet in flight, the gun's zero, the scope's point-of-impact mark and the autoplay bot all fly
// their bullets through `step`, so what is predicted is what flies.

#include "core/Math.h"

namespace qs::kit::ballistics {

/// Air of the standard atmosphere at sea level, as the drag tables assume it.
inline constexpr float kAirDensity = 1.225f;   // kg/m³
inline constexpr float kSpeedOfSound = 340.3f; // m/s
/// The longest integration step, in seconds; a frame is cut into equal steps no longer than this.
inline constexpr float kStep = 1.0f / 240.0f;

/// The drag coefficient of the G7 reference projectile at `mach` (linear between the published table's
/// rows, held at its ends).
float g7DragCoefficient(float mach);

/// A bullet's state in flight.
struct Flight {
    Vec3 position{};
    Vec3 velocity{};
    double time = 0; // game time
};

/// What a bullet is made of, for its flight.
struct Projectile {
    /// G7 ballistic coefficient in lb/in²; 0 flies without drag.
    float ballisticCoefficient = 0;
    float gravity = 9.81f;
    /// False: flies as in still air, whatever the wind (a gun's zero, a table of drops).
    bool inWind = true;
};

/// The acceleration of `p` flying at `velocity` through air that moves at `wind`.
Vec3 acceleration(const Projectile& p, Vec3 velocity, Vec3 wind);

/// Moves `f` on by `h` seconds (one midpoint step, second order), in the wind of the moment.
void step(Flight& f, const Projectile& p, float h);

/// Moves `f` on by `dt` seconds in equal steps no longer than `kStep`.
void advance(Flight& f, const Projectile& p, float dt);

/// Flies `f` on until it has gone `range` metres along `axis` (a unit vector) past `from`, or for at most
/// `maxSeconds`; true with `f` at that range (interpolated within the last step) if it got there.
bool flyTo(Flight& f, const Projectile& p, Vec3 from, Vec3 axis, float range, float maxSeconds = 6);

} // namespace qs::kit::ballistics
