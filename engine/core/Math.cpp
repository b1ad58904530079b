/*
 * Works out vector and quaternion results: unit length, steps toward a target, angles, and
 * conversion between Euler degrees, axes and quaternions. The functions hold no state and take
 * their arguments by value. For unit quaternions q and -q are the same turn, so code that compares
 * or blends two of them allows for the sign.
 */
#include "core/Math.h"

#include <algorithm>

namespace qs {

Vec3 Vec3::normalized() const {
    float len = length();
    if (len < 1e-6f) return Vec3::zero();
    return *this / len;
}

Vec3 lerp(Vec3 a, Vec3 b, float t) {
    t = clamp01(t);
    return a + (b - a) * t;
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxStep) {
    Vec3 delta = target - current;
    float dist = delta.length();
    if (dist <= maxStep || dist < 1e-9f) return target;
    return current + delta / dist * maxStep;
}

float angleBetween(Vec3 a, Vec3 b) {
    float denom = std::sqrt(a.sqrLength() * b.sqrLength());
    if (denom < 1e-12f) return 0;
    float c = std::clamp(dot(a, b) / denom, -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
}

bool approxEqual(Vec3 a, Vec3 b, float eps) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

Quat Quat::angleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.normalized();
    // A quaternion holds half the angle: 90 degrees about up uses the sine and cosine of 45,
    // giving (0, 0.707, 0, 0.707).
    float half = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::euler(Vec3 d) {
    // Z first, then X, then Y: q = qy * qx * qz.
    return angleAxis(d.y, Vec3::up()) * angleAxis(d.x, Vec3::right()) * angleAxis(d.z, Vec3::forward());
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.sqrLength() == 0) return identity();
    Vec3 r = cross(up, f).normalized();
    if (r.sqrLength() == 0) {
        // Looking straight along `up`: pick any right axis perpendicular to f.
        r = cross(std::fabs(f.x) < 0.9f ? Vec3::right() : Vec3::forward(), f).normalized();
        // Both crosses are perpendicular to f. Looking straight up gives r = (-1, 0, 0) and then u
        // = (0, 0, 1).
        r = cross(r, f).normalized();
    }
    Vec3 u = cross(f, r);
    // Columns of the rotation matrix are r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times the component it takes from the diagonal, chosen so that
    // the divisor stays well above zero. A half turn about Y has the diagonal (-1, 1, -1): the
    // trace is -1, m11 wins, s is 4 and y is 1.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quat Quat::normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-9f) return identity();
    return {x / len, y / len, z / len, w / len};
}

static float wrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    // fmod keeps the sign, so -90 becomes 270. A tiny negative can round up to exactly 360, which
    // the last test turns into 0.
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

Vec3 Quat::eulerAngles() const {
    // Inverse of q = qy * qx * qz: the rotation matrix is Ry * Rx * Rz.
    Quat q = normalized();
    float sx = 2 * (q.w * q.x - q.y * q.z);
    sx = std::clamp(sx, -1.0f, 1.0f);
    float ax = std::asin(sx);
    float ay, az;
    if (std::fabs(sx) < 0.9999f) {
        ay = std::atan2(2 * (q.x * q.z + q.w * q.y), 1 - 2 * (q.x * q.x + q.y * q.y));
        az = std::atan2(2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z));
    } else {
        // Near a pitch of 90 degrees up or down, Y and Z turn about the same axis and only their
        // combination is known, so all of it goes to Y and Z is 0.
        ay = std::atan2(-2 * (q.x * q.z - q.w * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
        az = 0;
    }
    return {wrapDegrees(ax * kRad2Deg), wrapDegrees(ay * kRad2Deg), wrapDegrees(az * kRad2Deg)};
}

float dot(Quat a, Quat b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Quat nlerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .normalized();
}

float angleBetween(Quat a, Quat b) {
    float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
    // Angles below about 0.16 degrees read as 0, because a float cosine this close to 1 is too
    // coarse; rotateTowards then returns early instead of dividing by a tiny sine.
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = angleBetween(from, to);
    if (angle <= maxDegrees || angle == 0) return to;
    // Spherical step along the shorter arc.
    if (dot(from, to) < 0) to = {-to.x, -to.y, -to.z, -to.w};
    float t = maxDegrees / angle;
    float theta = std::acos(std::clamp(dot(from, to), -1.0f, 1.0f));
    float s = std::sin(theta);
    // With 90 degrees to go and a limit of 30, t is 1/3 and theta 45 degrees, which gives the
    // weights 0.707 and 0.366.
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quat{from.x * wa + to.x * wb, from.y * wa + to.y * wb, from.z * wa + to.z * wb,
                from.w * wa + to.w * wb}
        .normalized();
}

bool approxEqual(Quat a, Quat b, float eps) {
    // eps bounds the cosine of half the angle between the two, so the default 1e-4 accepts about
    // 1.6 degrees.
    return std::fabs(dot(a, b)) >= 1.0f - eps;
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

float moveTowards(float current, float target, float maxStep) {
    if (std::fabs(target - current) <= maxStep) return target;
    return current + (target > current ? maxStep : -maxStep);
}

std::ostream& operator<<(std::ostream& os, Vec3 v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
std::ostream& operator<<(std::ostream& os, Quat q) {
    return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

} // namespace qs
