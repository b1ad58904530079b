// Sampling clips into poses and poses into joint matrices.

#include "anim/Skeleton.h"

#include <algorithm>
#include <cmath>

namespace qs::anim {

// Turns clips into poses and poses into joint matrices, one stage feeding the next. A local pose
// starts from the rest pose, sampled clips overwrite the joints they animate, and further poses
// can be blended in. The pose is then chained down the joint tree into model space and multiplied
// by the inverse bind matrices for skinning. The stages keep no state between calls: they write
// into spans the caller sized, and entries beyond the shortest span are left alone.
const Clip* SkinnedModel::clip(std::string_view name) const {
    for (const Clip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

int SkinnedModel::jointIndex(std::string_view name) const {
    for (std::size_t i = 0; i < joints.size(); ++i)
        if (joints[i].name == name) return static_cast<int>(i);
    return -1;
}

// Relies on the levels being sorted by growing distance, since it stops at the first one not
// reached. With levels at 10 and 30, a distance of 9 gives 0, 10 gives 1 and 35 gives 2.
std::size_t SkinnedModel::levelAt(float distance) const {
    std::size_t level = 0;
    while (level < lods.size() && distance >= lods[level].distance)
        ++level;
    return level;
}

// Level k is stored at k - 1 because the full detail is not in `lods`; a level past the end falls
// back to the full triangles.
const std::vector<std::uint32_t>& SkinnedModel::levelIndices(std::size_t level) const {
    return level == 0 || level > lods.size() ? indices : lods[level - 1].indices;
}

std::vector<JointPose> SkinnedModel::restPose() const {
    std::vector<JointPose> out;
    out.reserve(joints.size());
    for (const Joint& j : joints)
        out.push_back(j.rest);
    return out;
}

namespace {

// Normalised linear interpolation along the shorter arc, inline: it runs once per joint and clip each frame.
inline Quat nlerpShort(Quat a, Quat b, float t) {
    // A negative dot product means the two quaternions lie on opposite halves of the sphere. As q
    // and -q are the same rotation, flipping b's weight takes the short way round.
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float tb = d < 0 ? -t : t, ta = 1 - t;
    Quat q{a.x * ta + b.x * tb, a.y * ta + b.y * tb, a.z * ta + b.z * tb, a.w * ta + b.w * tb};
    float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated test so that a NaN length also returns `a` instead of being divided by.
    if (!(len2 > 1e-12f)) return a;
    float inv = 1.0f / std::sqrt(len2);
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

Vec3 mix(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

// Translation × rotation × scale straight from the quaternion (the same matrix as Mat4::trs, without its
// three vector rotations).
inline Mat4 trsMatrix(const JointPose& p) {
    // The formula holds only for a unit quaternion. Elements are stored column by column, each
    // rotation column scaled by its own axis; the last row stays as Mat4's constructor left it. A
    // quarter turn about Y (y = w = 0.7071) gives m[2] = -scale.x, so X turns to -Z.
    const Quat& q = p.rotation;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Mat4 m;
    m.m[0] = (1 - 2 * (yy + zz)) * p.scale.x;
    m.m[1] = 2 * (xy + wz) * p.scale.x;
    m.m[2] = 2 * (xz - wy) * p.scale.x;
    m.m[4] = 2 * (xy - wz) * p.scale.y;
    m.m[5] = (1 - 2 * (xx + zz)) * p.scale.y;
    m.m[6] = 2 * (yz + wx) * p.scale.y;
    m.m[8] = 2 * (xz + wy) * p.scale.z;
    m.m[9] = 2 * (yz - wx) * p.scale.z;
    m.m[10] = (1 - 2 * (xx + yy)) * p.scale.z;
    m.m[12] = p.translation.x;
    m.m[13] = p.translation.y;
    m.m[14] = p.translation.z;
    return m;
}

// The product of two affine matrices (last rows 0, 0, 0, 1): 36 products instead of 64.
inline Mat4 affineProduct(const Mat4& a, const Mat4& b) {
    // The translation of `a` joins only the last column, because b's last row is 0 in the other
    // three. The result's last row is not written here.
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
        const float* bc = b.m + c * 4;
        for (int row = 0; row < 3; ++row)
            r.m[c * 4 + row] = a.m[row] * bc[0] + a.m[4 + row] * bc[1] + a.m[8 + row] * bc[2] +
                               (c == 3 ? a.m[12 + row] : 0.0f);
    }
    return r;
}

} // namespace

void sampleClip(const Clip& clip, float time, std::span<JointPose> pose) {
    for (const Channel& ch : clip.channels) {
        // A negative joint number becomes a huge unsigned value in the cast, so this one test
        // skips both ends of the range.
        if (ch.times.empty() || static_cast<std::size_t>(ch.joint) >= pose.size()) continue;
        const std::size_t n = ch.times.size();
        const int width = ch.path == ChannelPath::Rotation ? 4 : 3;
        std::size_t k0 = 0, k1 = 0;
        float f = 0;
        if (time <= ch.times.front()) {
            k0 = k1 = 0;
        } else if (time >= ch.times.back()) {
            k0 = k1 = n - 1;
        } else {
            // The first key after `time`; being strictly between the first and last key, it has a
            // key before it. With keys at 0, 0.5 and 1, time 0.6 gives k1 = 2, k0 = 1 and f = 0.1
            // / 0.5 = 0.2.
            k1 = static_cast<std::size_t>(std::upper_bound(ch.times.begin(), ch.times.end(), time) -
                                          ch.times.begin());
            k0 = k1 - 1;
            float span = ch.times[k1] - ch.times[k0];
            f = ch.step || span <= 0 ? 0.0f : (time - ch.times[k0]) / span;
        }
        const float* a = ch.values.data() + k0 * static_cast<std::size_t>(width);
        const float* b = ch.values.data() + k1 * static_cast<std::size_t>(width);
        JointPose& p = pose[static_cast<std::size_t>(ch.joint)];
        switch (ch.path) {
        case ChannelPath::Translation:
            p.translation = mix({a[0], a[1], a[2]}, {b[0], b[1], b[2]}, f);
            break;
        case ChannelPath::Scale:
            p.scale = mix({a[0], a[1], a[2]}, {b[0], b[1], b[2]}, f);
            break;
        case ChannelPath::Rotation:
            // Keys are stored unit length: a key hit exactly needs no interpolation.
            p.rotation = f == 0 ? Quat{a[0], a[1], a[2], a[3]}
                                : nlerpShort({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, f);
            break;
        }
    }
}

void blendPose(std::span<JointPose> pose, std::span<const JointPose> other, float weight) {
    const std::size_t n = std::min(pose.size(), other.size());
    for (std::size_t i = 0; i < n; ++i) {
        pose[i].translation = mix(pose[i].translation, other[i].translation, weight);
        pose[i].rotation = nlerpShort(pose[i].rotation, other[i].rotation, weight);
        pose[i].scale = mix(pose[i].scale, other[i].scale, weight);
    }
}

void modelSpace(const SkinnedModel& model, std::span<const JointPose> pose, std::span<Mat4> outModel) {
    const std::size_t n = std::min({model.joints.size(), pose.size(), outModel.size()});
    for (std::size_t i = 0; i < n; ++i) {
        Mat4 local = trsMatrix(pose[i]);
        int parent = model.joints[i].parent;
        // The parent's matrix must already be written in this same pass, which is why joints are
        // stored parents first.
        outModel[i] = parent >= 0 ? affineProduct(outModel[static_cast<std::size_t>(parent)], local) : local;
    }
}

// Each product takes a vertex from the bind pose into its joint's space and back out where the
// joint is now, so a joint standing in its bind pose gives the identity.
void skinMatrices(const SkinnedModel& model, std::span<const Mat4> modelSpace, std::span<Mat4> outSkin) {
    const std::size_t n = std::min({model.joints.size(), modelSpace.size(), outSkin.size()});
    for (std::size_t i = 0; i < n; ++i)
        outSkin[i] = affineProduct(modelSpace[i], model.joints[i].inverseBind);
}

} // namespace qs::anim
