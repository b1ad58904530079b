#pragma once
// Skeletons, skinned meshes and their clips as the engine keeps them once read from a glTF 2.0 file, and the
// sampling that turns a clip at a time into a pose and a pose into joint matrices. No OpenGL here: headless
// runs pose bodies exactly as the client does.
//
// Everything is in the engine's frame (Y up, Z forward, X right): the loader mirrors glTF's X.

#include "core/Math.h"
#include "mesh/Mat4.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qs::anim {

/// A joint's local transform: translation, rotation, scale.
struct JointPose {
    Vec3 translation;
    Quat rotation;
    Vec3 scale{1, 1, 1};
};

struct Joint {
    std::string name;
    /// Index of the parent joint, always lower than this joint's own; -1 for a root.
    int parent = -1;
    JointPose rest;
    /// Model space → this joint's space in the bind pose.
    Mat4 inverseBind;
};

enum class ChannelPath : std::uint8_t { Translation, Rotation, Scale };

/// The keys of one property of one joint.
struct Channel {
    int joint = 0;
    ChannelPath path = ChannelPath::Translation;
    /// Step interpolation (hold each key) instead of linear.
    bool step = false;
    std::vector<float> times;  // ascending
    std::vector<float> values; // 3 floats per key (4 for rotations: x, y, z, w)
};

struct Clip {
    std::string name;
    /// Seconds from 0 to the last key.
    float length = 0;
    /// From the file's `extras.loop` (true unless it says false).
    bool loop = true;
    std::vector<Channel> channels;
};

struct SkinVertex {
    Vec3 position;
    Vec3 normal;
    float color[4] = {1, 1, 1, 1};
    std::uint16_t joints[4] = {0, 0, 0, 0};
    float weights[4] = {1, 0, 0, 0};
};

/// A coarser mesh of the model (triangles over the same vertices), drawn from `distance` on.
struct DetailLevel {
    float distance = 0; // metres, as seen through a 60° view
    std::vector<std::uint32_t> indices;
};

/// A skinned mesh with its skeleton and clips.
struct SkinnedModel {
    std::vector<Joint> joints; // parents before children
    std::vector<Clip> clips;
    std::vector<SkinVertex> vertices;   // every level's
    std::vector<std::uint32_t> indices; // the full detail's triangles
    std::vector<DetailLevel> lods; // coarser levels by growing distance (mesh nodes with extras.lodDistance)
    /// How far from the model's origin the body may reach in any pose: its farthest vertex at rest, with a
    /// quarter more for limbs that swing out (a body that falls turns about its origin at the feet).
    float reach = 0;

    /// The level to draw at `distance` (metres as seen through a 60° view): 0 for the full detail, k for
    /// `lods[k - 1]`, the coarsest level whose distance it has reached.
    std::size_t levelAt(float distance) const;
    /// The triangles of that level.
    const std::vector<std::uint32_t>& levelIndices(std::size_t level) const;

    /// The clip of that name, or nullptr.
    const Clip* clip(std::string_view name) const;
    /// The joint of that name, or -1.
    int jointIndex(std::string_view name) const;
    /// The rest pose of every joint.
    std::vector<JointPose> restPose() const;
};

/// The most joints a model may have (the skinning shader's matrix array).
constexpr std::size_t kMaxJoints = 48;

/// Writes the clip's channels at `time` (seconds, clamped to the clip) into `pose`; joints the clip does not
/// animate keep what `pose` held.
void sampleClip(const Clip& clip, float time, std::span<JointPose> pose);
/// Blends `other` into `pose` by `weight` (0 keeps `pose`, 1 gives `other`).
void blendPose(std::span<JointPose> pose, std::span<const JointPose> other, float weight);
/// Each joint's transform in model space from the local pose.
void modelSpace(const SkinnedModel& model, std::span<const JointPose> pose, std::span<Mat4> outModel);
/// The skinning matrices: model-space joint transforms times the inverse bind matrices.
void skinMatrices(const SkinnedModel& model, std::span<const Mat4> modelSpace, std::span<Mat4> outSkin);

/// Limits on what a model file may make us allocate.
struct ModelLimits {
    std::size_t maxFileBytes = 32u << 20;
    std::size_t maxVertices = 500'000;
    std::size_t maxIndices = 1'500'000;
    std::size_t maxKeys = 1'000'000;
};

/// Reads a glTF 2.0 file (.glb or .gltf with buffers in its own folder) with one skin: its joints, the
/// triangles of the meshes bound to it, and every animation's channels that target its joints. Every
/// accessor is bounds-checked. False with `outError` set (and `out` left empty) for a file that is not a
/// valid skinned model.
bool loadSkinnedModel(const std::string& path, SkinnedModel& out, std::string& outError,
                      const ModelLimits& limits = {});

} // namespace qs::anim
