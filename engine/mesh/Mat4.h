#pragma once
// A 4 × 4 matrix, column-major as OpenGL takes it, with what the renderer and the mesh loader need.

#include "core/Math.h"

namespace qs {

struct Mat4 {
    /// m[column * 4 + row]
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    static Mat4 fromColumnMajor(const double* values);
    /// Translation × rotation × scale.
    static Mat4 trs(Vec3 position, Quat rotation, Vec3 scale);
    /// OpenGL's perspective projection (right-handed eye space looking down −Z, depth −1..1).
    static Mat4 perspective(float verticalFovDegrees, float aspect, float nearClip, float farClip);

    float& at(int row, int column) { return m[column * 4 + row]; }
    float at(int row, int column) const { return m[column * 4 + row]; }
    Mat4 operator*(const Mat4& o) const;
    Vec3 transformPoint(Vec3 p) const;
    /// The upper 3 × 3 part applied to a direction.
    Vec3 transformDirection(Vec3 d) const;
    /// Determinant of the upper 3 × 3 part (negative for a mirroring transform).
    float determinant3() const;
    /// The upper 3 × 3 part's cofactor matrix applied to a normal: the normal of the transformed surface up
    /// to length and the sign of `determinant3`.
    Vec3 transformNormal(Vec3 n) const;
    /// The inverse of a rigid transform (rotation and translation only).
    Mat4 rigidInverse() const;
};

} // namespace qs
