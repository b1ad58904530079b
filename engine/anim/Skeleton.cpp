// Sampling clips into poses and poses into joint matrices.

#include "anim/Skeleton.h"

#include <algorithm>

namespace qs::anim {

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

std::vector<JointPose> SkinnedModel::restPose() const {
    std::vector<JointPose> out;
    out.reserve(joints.size());
    for (const Joint& j : joints)
        out.push_back(j.rest);
    return out;
}

namespace {

Quat nlerpShort(Quat a, Quat b, float t) {
    if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return q.normalized();
}

Vec3 mix(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

} // namespace

void sampleClip(const Clip& clip, float time, std::span<JointPose> pose) {
    for (const Channel& ch : clip.channels) {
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
            p.rotation = nlerpShort({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, f);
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
        Mat4 local = Mat4::trs(pose[i].translation, pose[i].rotation, pose[i].scale);
        int parent = model.joints[i].parent;
        outModel[i] = parent >= 0 ? outModel[static_cast<std::size_t>(parent)] * local : local;
    }
}

void skinMatrices(const SkinnedModel& model, std::span<const Mat4> modelSpace, std::span<Mat4> outSkin) {
    const std::size_t n = std::min({model.joints.size(), modelSpace.size(), outSkin.size()});
    for (std::size_t i = 0; i < n; ++i)
        outSkin[i] = modelSpace[i] * model.joints[i].inverseBind;
}

} // namespace qs::anim
