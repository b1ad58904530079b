// Skinned models from glTF 2.0. The file is read and its accessors checked by render/GltfFile; here joint
// numbers are checked against the skin, values for being finite and key times for order.
//
// [SECTION] skeleton   [SECTION] mesh   [SECTION] clips

#include "anim/Skeleton.h"
#include "mesh/GltfFile.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace qs::anim {

namespace {

using gltf::Accessor;

// Builds a skinned model from a glTF file in the engine's mirrored frame. The loader object first
// turns the first skin into a joint list ordered parents first, and records how skin and node
// numbers map to it; vertices and clip channels are then translated through those maps, so the
// skeleton has to be read before either. Each stage returns false on bad input and leaves its
// reason in a shared error string, which ends the load and empties the result.
bool finite(float v) {
    return std::isfinite(v);
}

// glTF's +X is the engine's −X. Mirroring X conjugates every transform with diag(−1, 1, 1).
Vec3 mirror(Vec3 v) {
    return {-v.x, v.y, v.z};
}
// A mirror keeps the part of a rotation axis along the mirrored direction and reverses the rest,
// so y and z flip while x and w stay. A quarter turn about Y becomes a quarter turn the other way,
// and one about X is unchanged.
Quat mirror(Quat q) {
    return {q.x, -q.y, -q.z, q.w};
}
// Negates the first row and first column except their shared corner, where the two sign changes
// cancel. The x translation is among the flipped entries, which matches the mirrored vector.
Mat4 mirror(const Mat4& m) {
    Mat4 out = m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if ((r == 0) != (c == 0)) out.at(r, c) = -m.at(r, c);
    return out;
}

// [SECTION] skeleton ---------------------------------------------------------------------------------------

struct Loader {
    const tinygltf::Model& gltf;
    const ModelLimits& limits;
    SkinnedModel& out;
    // Shared with the accessors, which are handed the same string for their own messages.
    std::string& err;
    // Filled by `skeleton` and read by `clips`, whose channels target nodes; a node absent from it
    // is not a joint.
    std::map<int, int> jointOfNode;    // node → joint index in `out`
    // Filled by `skeleton` and read by `primitive`, because vertices name joints by their place in
    // the skin's list.
    std::vector<int> jointOfSkinIndex; // the skin's joint order → joint index in `out`

    // Counts the triangles of every level together, so the index limit covers the whole model and
    // not each level alone.
    std::size_t indexCount() const {
        std::size_t n = out.indices.size();
        for (const DetailLevel& l : out.lods)
            n += l.indices.size();
        return n;
    }

    /// The level of detail a mesh node is: 0 without `extras.lodDistance`, else the distance (a finite
    /// positive number; anything else is refused).
    bool lodDistance(const tinygltf::Node& node, float& distance) {
        // Zero tells the caller that the node belongs to the full detail.
        distance = 0;
        if (!node.extras.IsObject() || !node.extras.Has("lodDistance")) return true;
        const tinygltf::Value& v = node.extras.Get("lodDistance");
        // A value that is not a number becomes -1 and so fails the range test below, as does NaN
        // because the test is negated.
        const double d = v.IsNumber() ? v.GetNumberAsDouble() : -1;
        if (!(d > 0 && d < 1e6)) return fail("a level of detail's lodDistance is not a positive distance");
        distance = static_cast<float>(d);
        return true;
    }

    // Keeps the first reason, so an accessor's more exact message is not replaced by a later
    // general one. It returns false so that callers can return its result directly.
    bool fail(std::string why) {
        if (err.empty()) err = std::move(why);
        return false;
    }

    bool skeleton(const tinygltf::Skin& skin) {
        const std::size_t n = skin.joints.size();
        if (n == 0 || n > kMaxJoints)
            return fail("the skin has " + std::to_string(n) + " joints (1 to " + std::to_string(kMaxJoints) +
                        " are allowed)");
        // glTF lists only children, so the links are turned round here to walk upwards. Refusing a
        // child that already has a parent leaves each node one way up.
        std::vector<int> parentNode(gltf.nodes.size(), -1);
        for (std::size_t i = 0; i < gltf.nodes.size(); ++i)
            for (int c : gltf.nodes[i].children) {
                if (c < 0 || static_cast<std::size_t>(c) >= gltf.nodes.size() || parentNode[c] >= 0)
                    return fail("node " + std::to_string(i) + " has a bad or shared child");
                parentNode[static_cast<std::size_t>(c)] = static_cast<int>(i);
            }
        // Also catches a node listed twice in the skin, which would otherwise give one node two
        // joint numbers.
        std::map<int, int> skinIndexOfNode;
        for (std::size_t i = 0; i < n; ++i) {
            int node = skin.joints[i];
            if (node < 0 || static_cast<std::size_t>(node) >= gltf.nodes.size() ||
                skinIndexOfNode.count(node))
                return fail("joint " + std::to_string(i) + " names a missing or repeated node");
            skinIndexOfNode[node] = static_cast<int>(i);
        }
        // Each joint's parent is its nearest ancestor that is a joint; depth orders parents first.
        std::vector<int> parentSkin(n, -1), depth(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            int steps = 0;
            // Goes on past the nearest joint up to the root, since the depth counts every joint
            // above this one. Nodes in between that are not joints add nothing to the depth.
            for (int p = parentNode[static_cast<std::size_t>(skin.joints[i])]; p >= 0;
                 p = parentNode[static_cast<std::size_t>(p)]) {
                // A cycle never reaches -1, so the walk is bounded. The same bound refuses a joint
                // with more than 256 ancestors.
                if (++steps > 256) return fail("the node tree has a cycle");
                if (auto it = skinIndexOfNode.find(p); it != skinIndexOfNode.end()) {
                    // Only the first joint met on the way up is the parent; later ones only add
                    // depth.
                    if (parentSkin[i] < 0) parentSkin[i] = it->second;
                    ++depth[i];
                }
            }
        }
        std::vector<int> order(n);
        for (std::size_t i = 0; i < n; ++i)
            order[i] = static_cast<int>(i);
        // A child is at least one deeper than its parent, so sorting by depth puts parents first,
        // and the stable sort keeps the skin's order among equals. For a skin listed hand, arm,
        // root the depths are 2, 1, 0 and the order is 2, 1, 0.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depth[a] < depth[b]; });
        // The inverse of `order`: it answers where a skin entry ended up, while `order` answers
        // which entry stands at a place.
        jointOfSkinIndex.assign(n, -1);
        for (std::size_t k = 0; k < n; ++k)
            jointOfSkinIndex[static_cast<std::size_t>(order[k])] = static_cast<int>(k);

        // Without matrices in the file, each joint keeps a default-constructed Mat4.
        std::vector<Mat4> inverseBind(n);
        if (skin.inverseBindMatrices >= 0) {
            Accessor ibm(gltf, skin.inverseBindMatrices, err, "inverse bind matrices");
            if (!ibm.ok()) return false;
            // More matrices than joints are accepted and the extra ones are not read.
            if (!ibm.isFloat() || ibm.components() != 16 || ibm.count() < n)
                return fail("inverse bind matrices must be one 4 × 4 float matrix per joint");
            for (std::size_t i = 0; i < n; ++i)
                for (int k = 0; k < 16; ++k) {
                    // glTF stores matrices column by column, as Mat4 does, so the sixteen numbers
                    // are copied in order.
                    float v = ibm.real(i, k);
                    if (!finite(v)) return fail("an inverse bind matrix is not finite");
                    inverseBind[i].m[k] = v;
                }
        }
        // Sized up front because the loop follows the skin's order and writes joints at their
        // sorted places.
        out.joints.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const tinygltf::Node& node = gltf.nodes[static_cast<std::size_t>(skin.joints[i])];
            Joint& j = out.joints[static_cast<std::size_t>(jointOfSkinIndex[i])];
            j.name = node.name.empty() ? "joint" + std::to_string(i) : node.name;
            // The parent is found as a skin index and has to be translated to its sorted place as
            // well.
            j.parent = parentSkin[i] >= 0 ? jointOfSkinIndex[static_cast<std::size_t>(parentSkin[i])] : -1;
            // The rest pose and the animation channels hold translation, rotation and scale
            // separately, so a single matrix does not fit them.
            if (node.matrix.size() == 16) return fail("joint '" + j.name + "' has a matrix; joints need TRS");
            if (node.translation.size() == 3)
                j.rest.translation = mirror(Vec3{static_cast<float>(node.translation[0]),
                                                 static_cast<float>(node.translation[1]),
                                                 static_cast<float>(node.translation[2])});
            // Normalised before mirroring, since building a matrix from the pose assumes a unit
            // quaternion.
            if (node.rotation.size() == 4)
                j.rest.rotation =
                    mirror(Quat{static_cast<float>(node.rotation[0]), static_cast<float>(node.rotation[1]),
                                static_cast<float>(node.rotation[2]), static_cast<float>(node.rotation[3])}
                               .normalized());
            // Scale is not mirrored: negating X on both sides of a diagonal matrix cancels out.
            if (node.scale.size() == 3)
                j.rest.scale = {static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]),
                                static_cast<float>(node.scale[2])};
            // One infinite or NaN term makes the whole sum not finite, so one test covers all ten
            // numbers. Finite values so large that their sum overflows are refused too.
            if (!finite(j.rest.translation.x + j.rest.translation.y + j.rest.translation.z +
                        j.rest.rotation.x + j.rest.rotation.y + j.rest.rotation.z + j.rest.rotation.w +
                        j.rest.scale.x + j.rest.scale.y + j.rest.scale.z))
                return fail("joint '" + j.name + "' has a transform that is not finite");
            j.inverseBind = mirror(inverseBind[i]);
            jointOfNode[skin.joints[i]] = jointOfSkinIndex[i];
        }
        return true;
    }

    // [SECTION] mesh ---------------------------------------------------------------------------------------

    /// Reads the primitive's vertices into the model and its triangles into `into` (the model's own or a
    /// level of detail's).
    bool primitive(const tinygltf::Primitive& prim, std::vector<std::uint32_t>& into) {
        // Points, lines and strips are skipped without failing the load; a mode of -1 is read as
        // triangles.
        if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) return true;
        auto attr = [&](const char* name) { return gltf::attribute(prim, name); };
        if (attr("POSITION") < 0) return true;
        // Unlike a primitive without positions, which is skipped, one without joints or weights
        // fails the load: its vertices could not be posed.
        if (attr("JOINTS_0") < 0 || attr("WEIGHTS_0") < 0)
            return fail("a mesh bound to the skin has no JOINTS_0 and WEIGHTS_0");
        Accessor pos(gltf, attr("POSITION"), err, "positions");
        Accessor joints(gltf, attr("JOINTS_0"), err, "joints");
        Accessor weights(gltf, attr("WEIGHTS_0"), err, "weights");
        if (!pos.ok() || !joints.ok() || !weights.ok()) return false;
        const std::size_t n = pos.count();
        if (!pos.isFloats(3)) return fail("positions must be three floats");
        if (joints.components() != 4 || !joints.isUnsigned() || joints.count() != n)
            return fail("joints must be four unsigned integers per vertex");
        if (weights.components() != 4 || weights.count() != n) return fail("weights must be four per vertex");
        int nrm = attr("NORMAL"), col = attr("COLOR_0");
        Accessor normals(gltf, nrm >= 0 ? nrm : attr("POSITION"), err, "normals");
        if (nrm >= 0 &&
            (!normals.ok() || !normals.isFloat() || normals.components() != 3 || normals.count() != n))
            return fail(err.empty() ? "normals must be three floats per vertex" : err);
        Accessor colors(gltf, col >= 0 ? col : attr("POSITION"), err, "colours");
        if (col >= 0 &&
            (!colors.ok() || (colors.components() != 3 && colors.components() != 4) || colors.count() != n))
            return fail(err.empty() ? "colours must be three or four per vertex" : err);
        // The material's base colour is multiplied into the vertex colours, as the model keeps no
        // materials. White is used without a material or when its index is out of range.
        float factor[4] = {1, 1, 1, 1};
        if (prim.material >= 0 && static_cast<std::size_t>(prim.material) < gltf.materials.size()) {
            const auto& f =
                gltf.materials[static_cast<std::size_t>(prim.material)].pbrMetallicRoughness.baseColorFactor;
            for (std::size_t k = 0; k < 4 && k < f.size(); ++k)
                factor[k] = static_cast<float>(f[k]);
        }
        // Tested before any vertex is added and against the running total, as all primitives share
        // one vertex list.
        if (out.vertices.size() + n > limits.maxVertices) return fail("the model has too many vertices");

        // Indices in the file count from the primitive's own first vertex; this offset moves them
        // to its place in the shared list.
        const auto base = static_cast<std::uint32_t>(out.vertices.size());
        for (std::size_t i = 0; i < n; ++i) {
            SkinVertex v;
            v.position = mirror(Vec3{pos.real(i, 0), pos.real(i, 1), pos.real(i, 2)});
            if (nrm >= 0)
                v.normal =
                    mirror(Vec3{normals.real(i, 0), normals.real(i, 1), normals.real(i, 2)}.normalized());
            if (!finite(v.position.x + v.position.y + v.position.z + v.normal.x + v.normal.y + v.normal.z))
                return fail("a vertex is not finite");
            // A colour with three components takes 1 for alpha, so its alpha is the material's.
            for (int k = 0; k < 4; ++k)
                v.color[k] = factor[k] * (col >= 0 && k < colors.components() ? colors.real(i, k) : 1.0f);
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                std::uint32_t j = joints.integer(i, k);
                float w = weights.real(i, k);
                if (!finite(w) || w < 0) return fail("a vertex weight is negative or not finite");
                // The joint number matters only where the weight is above zero; an unused slot may
                // hold any number and is set to joint 0.
                if (w > 0 && j >= jointOfSkinIndex.size())
                    return fail("a vertex names a joint the skin does not have");
                v.joints[k] = static_cast<std::uint16_t>(w > 0 ? jointOfSkinIndex[j] : 0);
                v.weights[k] = w;
                sum += w;
            }
            // A vertex with no weight at all is tied fully to joint 0, a root because joints are
            // sorted by depth. This also avoids dividing by zero below.
            if (sum <= 0) {
                v.weights[0] = 1;
                sum = 1;
            }
            // Brings the weights to a sum of one whatever their scale: 2, 1, 1, 0 becomes 0.5,
            // 0.25, 0.25, 0.
            for (float& w : v.weights)
                w /= sum;
            out.vertices.push_back(v);
        }
        std::vector<std::uint32_t> local;
        // Passes on what is left of the index limit after all levels so far. The triangle 0, 1, 2
        // of a primitive whose base is 100 is then stored as 100, 102, 101; one or two indices
        // left over at the end are dropped.
        if (!gltf::readIndices(gltf, prim, n, limits.maxIndices - indexCount(), local, err)) return false;
        // Mirroring X turns the winding over.
        for (std::size_t t = 0; t + 2 < local.size(); t += 3)
            into.insert(into.end(), {base + local[t], base + local[t + 2], base + local[t + 1]});
        return true;
    }

    // [SECTION] clips --------------------------------------------------------------------------------------

    bool clips() {
        // Runs over all channels of all clips, so the limit holds for the model as a whole.
        std::size_t keys = 0;
        for (const tinygltf::Animation& a : gltf.animations) {
            Clip clip;
            // An unnamed animation is named by its place in the list, the third one "clip2".
            clip.name = a.name.empty() ? "clip" + std::to_string(out.clips.size()) : a.name;
            if (a.extras.IsObject() && a.extras.Has("loop") && a.extras.Get("loop").IsBool())
                clip.loop = a.extras.Get("loop").Get<bool>();
            for (const tinygltf::AnimationChannel& c : a.channels) {
                auto joint = jointOfNode.find(c.target_node);
                // Animations may also move nodes outside the skin, so such channels are passed
                // over without an error.
                if (joint == jointOfNode.end()) continue; // not a joint of the skin
                Channel ch;
                ch.joint = joint->second;
                if (c.target_path == "translation")
                    ch.path = ChannelPath::Translation;
                else if (c.target_path == "rotation")
                    ch.path = ChannelPath::Rotation;
                else if (c.target_path == "scale")
                    ch.path = ChannelPath::Scale;
                else
                    continue; // morph weights: not used
                if (c.sampler < 0 || static_cast<std::size_t>(c.sampler) >= a.samplers.size())
                    return fail("clip '" + clip.name + "' has a channel without a sampler");
                const tinygltf::AnimationSampler& s = a.samplers[static_cast<std::size_t>(c.sampler)];
                const bool cubic = s.interpolation == "CUBICSPLINE";
                ch.step = s.interpolation == "STEP";
                Accessor in(gltf, s.input, err, "key times");
                Accessor values(gltf, s.output, err, "key values");
                if (!in.ok() || !values.ok()) return false;
                const int width = ch.path == ChannelPath::Rotation ? 4 : 3;
                const std::size_t n = in.count();
                if (!in.isFloat() || in.components() != 1 || n == 0)
                    return fail("clip '" + clip.name + "' has key times that are not floats");
                // A cubic spline stores three values per key time, so 10 keys need 30 values there
                // and 10 otherwise.
                if (!values.isFloat() || values.components() != width ||
                    values.count() != n * (cubic ? 3 : 1))
                    return fail("clip '" + clip.name + "' has key values that do not fit its key times");
                // Counted before the arrays below are sized, so a channel over the limit allocates
                // none of them.
                keys += n;
                if (keys > limits.maxKeys) return fail("the model has too many animation keys");
                ch.times.resize(n);
                ch.values.resize(n * static_cast<std::size_t>(width));
                for (std::size_t i = 0; i < n; ++i) {
                    float t = in.real(i, 0);
                    // Equal neighbouring times are allowed, falling ones are not: sampling
                    // searches the times by halves, and the last one is taken as the channel's
                    // end.
                    if (!finite(t) || t < 0 || (i > 0 && t < ch.times[i - 1]))
                        return fail("clip '" + clip.name + "' has key times out of order");
                    ch.times[i] = t;
                    // A cubic spline's keys are (in-tangent, value, out-tangent): keep the values.
                    std::size_t src = cubic ? i * 3 + 1 : i;
                    float v[4];
                    for (int k = 0; k < width; ++k) {
                        v[k] = values.real(src, k);
                        if (!finite(v[k]))
                            return fail("clip '" + clip.name + "' has a value that is not finite");
                    }
                    float* dst = ch.values.data() + i * static_cast<std::size_t>(width);
                    if (ch.path == ChannelPath::Rotation) {
                        // Rotation keys are normalised here once, which lets sampling return a key
                        // it hits exactly as it is.
                        Quat q = mirror(Quat{v[0], v[1], v[2], v[3]}.normalized());
                        dst[0] = q.x, dst[1] = q.y, dst[2] = q.z, dst[3] = q.w;
                    } else if (ch.path == ChannelPath::Translation) {
                        // The same mirroring as the rest pose; without it, animated joints would
                        // move to the wrong side.
                        dst[0] = -v[0], dst[1] = v[1], dst[2] = v[2];
                    } else {
                        dst[0] = v[0], dst[1] = v[1], dst[2] = v[2];
                    }
                }
                // The longest channel sets the clip's length; a shorter one holds its last key
                // until then.
                clip.length = std::max(clip.length, ch.times.back());
                clip.channels.push_back(std::move(ch));
            }
            // A clip is kept even if no channel of it moves a joint; its length is then 0.
            out.clips.push_back(std::move(clip));
        }
        return true;
    }
};

} // namespace

// Runs the stages in order: read the file, skeleton, meshes, sorting of the detail levels, clips,
// reach. Once `built` is false the later stages are skipped and the end of the function cleans up.
bool loadSkinnedModel(const std::string& path, SkinnedModel& out, std::string& outError,
                      const ModelLimits& limits) {
    out = {};
    tinygltf::Model model;
    // A file that cannot be read returns here with the reader's own message, before the path is
    // put in front of it.
    if (!gltf::readFile(path, limits.maxFileBytes, model, outError)) return false;

    std::string why;
    Loader loader{model, limits, out, why, {}, {}};
    bool built = !model.skins.empty() || loader.fail("the file has no skin");
    // Only the first skin is used. This has to come before the meshes and clips, which look joints
    // up in the maps it fills.
    built = built && loader.skeleton(model.skins[0]);
    if (built) {
        for (const tinygltf::Node& node : model.nodes) {
            // Takes the meshes bound to the first skin; the node's own transform is not applied to
            // the vertices.
            if (node.skin != 0 || node.mesh < 0) continue;
            if (static_cast<std::size_t>(node.mesh) >= model.meshes.size()) {
                built = loader.fail("a node names a missing mesh");
                break;
            }
            float distance = 0;
            if (!(built = loader.lodDistance(node, distance))) break;
            // Points either at the full detail or at an element of `out.lods`. Adding a level may
            // move those elements, so the pointer is set afresh for each node and no level is
            // added while it is in use.
            std::vector<std::uint32_t>* into = &out.indices;
            if (distance > 0) {
                // Nodes with the same distance share one level, so a level can be made of several
                // meshes.
                auto level = std::find_if(out.lods.begin(), out.lods.end(),
                                          [&](const DetailLevel& l) { return l.distance == distance; });
                if (level == out.lods.end())
                    level = out.lods.insert(out.lods.end(), DetailLevel{distance, {}});
                into = &level->indices;
            }
            for (const tinygltf::Primitive& prim :
                 model.meshes[static_cast<std::size_t>(node.mesh)].primitives)
                if (!(built = loader.primitive(prim, *into))) break;
            if (!built) break;
        }
    }
    if (built) {
        // A level stays empty when all its primitives were skipped; left in, it would draw nothing
        // from its distance on.
        std::erase_if(out.lods, [](const DetailLevel& l) { return l.indices.empty(); });
        // Nodes come in file order, but `levelAt` needs growing distances: levels read as 30 then
        // 10 are stored as 10, 30.
        std::sort(out.lods.begin(), out.lods.end(),
                  [](const DetailLevel& a, const DetailLevel& b) { return a.distance < b.distance; });
    }
    built = built && loader.clips();
    // Coarser levels alone are not enough, since level 0 draws from `out.indices`.
    if (built && out.indices.empty()) built = loader.fail("no triangles are bound to the skin");
    if (built) {
        float farthest = 0;
        // Includes the vertices of every level. A farthest vertex 1.8 from the origin gives a
        // reach of 2.25.
        for (const SkinVertex& v : out.vertices)
            farthest = std::max(farthest, v.position.length());
        out.reach = farthest * 1.25f;
    }
    if (!built) {
        // Drops whatever the stages had filled in before the failure, so the caller does not see
        // half a model.
        out = {};
        outError = path + ": " + why;
        return false;
    }
    return true;
}

} // namespace qs::anim
