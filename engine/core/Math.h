#pragma once
// Vectors and unit quaternions with the engine's conventions: Y is up, Z is forward, X is right (a
// left-handed frame). Angles in data are Euler degrees applied Z, then X, then Y.

#include <cmath>
#include <ostream>

namespace qs {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    Vec3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec3&) const = default;

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrLength() const { return x * x + y * y + z * z; }
    /// The vector scaled to length 1; the zero vector for vectors too short to normalise.
    Vec3 normalized() const;
};

constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}
constexpr float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
/// Component-wise product.
constexpr Vec3 scale(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float distance(Vec3 a, Vec3 b) {
    return (a - b).length();
}
/// Linear interpolation with t clamped to [0, 1].
Vec3 lerp(Vec3 a, Vec3 b, float t);
/// Moves from `current` toward `target` by at most `maxStep`; stops exactly on the target.
Vec3 moveTowards(Vec3 current, Vec3 target, float maxStep);
/// Angle between two vectors in degrees (0 when either is zero).
float angleBetween(Vec3 a, Vec3 b);
bool approxEqual(Vec3 a, Vec3 b, float eps = 1e-4f);

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {0, 0, 0, 1}; }
    /// Rotation of `degrees` about `axis`.
    static Quat angleAxis(float degrees, Vec3 axis);
    /// Euler degrees applied Z, then X, then Y.
    static Quat euler(Vec3 degrees);
    /// Makes the forward axis point along `forward`, with `up` as up; identity for a zero direction.
    static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());

    Quat operator*(Quat o) const;
    Vec3 operator*(Vec3 v) const;
    constexpr bool operator==(const Quat&) const = default;
    Quat inverse() const { return {-x, -y, -z, w}; }
    Quat normalized() const;
    /// Euler degrees (Z, then X, then Y order), each in [0, 360).
    Vec3 eulerAngles() const;
};

// Composing rotations and turning vectors run for every transform of every frame: defined here so that
// callers inline them.
inline Quat Quat::operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

inline Vec3 Quat::operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

float dot(Quat a, Quat b);
/// Normalised linear interpolation along the shorter arc, t clamped to [0, 1].
Quat nlerp(Quat a, Quat b, float t);
/// Rotates from `from` toward `to` by at most `maxDegrees`.
Quat rotateTowards(Quat from, Quat to, float maxDegrees);
/// Angle between two rotations in degrees.
float angleBetween(Quat a, Quat b);
bool approxEqual(Quat a, Quat b, float eps = 1e-4f);

float clamp01(float v);
/// Moves a float toward a target by at most `maxStep`.
float moveTowards(float current, float target, float maxStep);

std::ostream& operator<<(std::ostream& os, Vec3 v);
std::ostream& operator<<(std::ostream& os, Quat q);

} // namespace qs
