/*
 * Builds 4 × 4 transforms and applies them to points, directions and surface normals. All element
 * access outside the two column-major fills goes through `at(row, column)`, so the storage order
 * matters just there and in `at` itself. Vectors are columns: in `a * b`, `b` acts first. The
 * transform methods ignore the bottom row, and `rigidInverse` expects a matrix without scale.
 */
#include "mesh/Mat4.h"

#include <cmath>

namespace qs {

Mat4 Mat4::fromColumnMajor(const double* values) {
    Mat4 out;
    for (int i = 0; i < 16; ++i)
        out.m[i] = static_cast<float>(values[i]);
    return out;
}

Mat4 Mat4::trs(Vec3 p, Quat q, Vec3 s) {
    // Each column is the image of one axis, so scale acts along the object's own axes before the
    // rotation turns them.
    Vec3 x = q * Vec3{1, 0, 0} * s.x;
    Vec3 y = q * Vec3{0, 1, 0} * s.y;
    Vec3 z = q * Vec3{0, 0, 1} * s.z;
    Mat4 out;
    float cols[16] = {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, p.x, p.y, p.z, 1};
    for (int i = 0; i < 16; ++i)
        out.m[i] = cols[i];
    return out;
}

Mat4 Mat4::perspective(float fovDegrees, float aspect, float n, float f) {
    Mat4 out;
    float t = 1.0f / std::tan(fovDegrees * kDeg2Rad * 0.5f);
    // A new `Mat4` is the identity; without clearing it, the 1 at (3, 3) would be added to w.
    for (float& v : out.m)
        v = 0;
    out.at(0, 0) = t / aspect;
    out.at(1, 1) = t;
    // With n = 1 and f = 3 this row is −2, −3: z = −1 gives −1 / 1 = −1, and z = −3 gives 3 / 3 =
    // 1.
    out.at(2, 2) = (f + n) / (n - f);
    out.at(2, 3) = 2 * f * n / (n - f);
    out.at(3, 2) = -1;
    return out;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += at(row, k) * o.at(k, c);
            r.at(row, c) = sum;
        }
    return r;
}

Vec3 Mat4::transformPoint(Vec3 p) const {
    // There is no division by w, so a `perspective` matrix does not give projected points here.
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

Vec3 Mat4::transformDirection(Vec3 d) const {
    return {at(0, 0) * d.x + at(0, 1) * d.y + at(0, 2) * d.z,
            at(1, 0) * d.x + at(1, 1) * d.y + at(1, 2) * d.z,
            at(2, 0) * d.x + at(2, 1) * d.y + at(2, 2) * d.z};
}

float Mat4::determinant3() const {
    return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
           at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
           at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
}

Vec3 Mat4::transformNormal(Vec3 n) const {
    // The cofactor matrix is det × inverse-transpose: right for any invertible linear part, up to scale.
    auto a = [&](int r, int c) { return at(r, c); };
    float c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1), c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2),
          c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    float c10 = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2), c11 = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0),
          c12 = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1);
    float c20 = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1), c21 = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2),
          c22 = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
    // The result is not normalized; callers needing unit length must do that.
    return {c00 * n.x + c01 * n.y + c02 * n.z, c10 * n.x + c11 * n.y + c12 * n.z,
            c20 * n.x + c21 * n.y + c22 * n.z};
}

Mat4 Mat4::rigidInverse() const {
    Mat4 r;
    // The transpose undoes a rotation because its columns are orthonormal; scale would come out
    // squared instead of cancelled.
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            r.at(row, c) = at(c, row);
    Vec3 t{at(0, 3), at(1, 3), at(2, 3)};
    // Needs the rotation rows filled above: the inverse moves by −(transpose × t).
    for (int row = 0; row < 3; ++row)
        r.at(row, 3) = -(r.at(row, 0) * t.x + r.at(row, 1) * t.y + r.at(row, 2) * t.z);
    return r;
}

} // namespace qs
