// Static meshes from glTF 2.0: every triangle primitive of the default scene, node transforms applied, or one
// named node's own primitives in its own frame. The file is read and its accessors checked by mesh/GltfFile.

#include "mesh/GltfFile.h"
#include "mesh/Mat4.h"
#include "mesh/MeshData.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace qs {

namespace {

namespace fs = std::filesystem;

// A full matrix wins over separate translation, rotation and scale. A part with the wrong number
// of values is ignored as if absent, so a node without scale keeps 1 on each axis. The rotation is
// normalised because a file may hold one that is not of unit length.
Mat4 nodeMatrix(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) return Mat4::fromColumnMajor(node.matrix.data());
    Vec3 t, s{1, 1, 1};
    Quat r;
    if (node.translation.size() == 3)
        t = {static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
             static_cast<float>(node.translation[2])};
    if (node.scale.size() == 3)
        s = {static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]),
             static_cast<float>(node.scale[2])};
    if (node.rotation.size() == 4)
        r = Quat{static_cast<float>(node.rotation[0]), static_cast<float>(node.rotation[1]),
                 static_cast<float>(node.rotation[2]), static_cast<float>(node.rotation[3])}
                .normalized();
    return Mat4::trs(t, r, s);
}

// A picture named by a material: only a plain relative path to a file inside the mesh's folder is used.
std::string picturePath(const tinygltf::Model& model, int textureIndex, const fs::path& folder) {
    if (folder.empty()) return {}; // a mesh read from memory names no file
    if (textureIndex < 0 || textureIndex >= static_cast<int>(model.textures.size())) return {};
    int source = model.textures[static_cast<std::size_t>(textureIndex)].source;
    if (source < 0 || source >= static_cast<int>(model.images.size())) return {};
    const std::string& uri = model.images[static_cast<std::size_t>(source)].uri;
    // An absolute path or one with ".." is dropped before it is joined to the folder; an empty
    // uri, as an embedded picture has, names no file to use.
    if (uri.empty() || uri.size() > 200 || uri.front() == '/' || uri.find("..") != std::string::npos)
        return {};
    // Percent signs are refused rather than decoded, so an escaped name cannot turn into something
    // else after these checks. Colons and backslashes could mean drives or separators on Windows.
    for (unsigned char c : uri)
        if (c < 0x20 || c == '\\' || c == ':' || c == '%' || c == 0x7f) return {};
    std::string path = (folder / uri).string();
    std::error_code ec;
    // The text checks cannot see links, so the resolved path is tested too. A missing picture
    // gives an empty path, not a failed mesh.
    return gltf::insideFolder(folder, path) && fs::is_regular_file(path, ec) ? path : std::string{};
}

// A picture named by a mesh read from memory (lent by loaded content): "textures/<name>.png", as the game's
// own meshes name theirs, or "../textures/<name>.png", as a mesh in the content's meshes/ folder reaches the
// content's textures/ folder from its own; the same content lends the picture by name. Empty for any other
// reference.
std::string lentPictureName(const tinygltf::Model& model, int textureIndex) {
    if (textureIndex < 0 || textureIndex >= static_cast<int>(model.textures.size())) return {};
    int source = model.textures[static_cast<std::size_t>(textureIndex)].source;
    if (source < 0 || source >= static_cast<int>(model.images.size())) return {};
    std::string_view uri = model.images[static_cast<std::size_t>(source)].uri;
    // At most one "../" is removed; a second one fails the folder test below.
    if (uri.starts_with("../")) uri.remove_prefix(3);
    constexpr std::string_view kFolder = "textures/", kExtension = ".png";
    // The strict length test leaves at least one character between folder and extension, so
    // name.front() below has something to read. "../textures/bark.png" comes out as "bark".
    if (uri.size() <= kFolder.size() + kExtension.size() || uri.size() > 200 || !uri.starts_with(kFolder) ||
        !uri.ends_with(kExtension))
        return {};
    std::string name(uri.substr(kFolder.size(), uri.size() - kFolder.size() - kExtension.size()));
    // A slash is not among the allowed characters, so pictures in subfolders of textures/ are
    // refused, as are names starting with a dot.
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.') || name.front() == '.') return {};
    return name;
}

Vec3 emissiveOf(const tinygltf::Material& m) {
    if (m.emissiveFactor.size() != 3) return {};
    return {static_cast<float>(m.emissiveFactor[0]), static_cast<float>(m.emissiveFactor[1]),
            static_cast<float>(m.emissiveFactor[2])};
}

// Gathers primitives into one MeshData, each call appending to what is there. The references must
// stay valid while it is used, and build fills the members by position, so their order matters. An
// empty folder marks a mesh read from memory and changes how pictures are named.
struct Builder {
    const tinygltf::Model& model;
    const MeshLimits& limits;
    MeshData& out;
    std::string& err;
    fs::path folder;
    std::map<int, int> materialSlots; // glTF material index to our material index

    // Each glTF material gets a slot at its first use and later primitives share it. If material 5
    // is used first it becomes slot 0. A primitive without a material, or with an index out of
    // range, gets a slot of plain defaults, remembered under that index as well.
    int material(int index) {
        if (auto it = materialSlots.find(index); it != materialSlots.end()) return it->second;
        MeshMaterial m;
        if (index >= 0 && index < static_cast<int>(model.materials.size())) {
            const tinygltf::Material& g = model.materials[static_cast<std::size_t>(index)];
            const auto& f = g.pbrMetallicRoughness.baseColorFactor;
            if (f.size() == 4)
                m.baseColor = {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]),
                               static_cast<float>(f[3])};
            const int picture = g.pbrMetallicRoughness.baseColorTexture.index;
            // Without a folder there is no path to check, so the picture is recorded as a name and
            // baseColorLent tells users of the mesh that it is not a path.
            if (folder.empty()) {
                m.baseColorTexture = lentPictureName(model, picture);
                m.baseColorLent = !m.baseColorTexture.empty();
            } else {
                m.baseColorTexture = picturePath(model, picture, folder);
            }
            m.emissive = emissiveOf(g);
            const double roughness = g.pbrMetallicRoughness.roughnessFactor;
            // Only the smoother half of the range gives gloss: roughness 0 gives 1, 0.25 gives
            // 0.5, and from 0.5 upward the material's default stays.
            if (roughness >= 0 && roughness < 0.5) m.gloss = static_cast<float>(1 - roughness / 0.5);
            // For a mesh from memory this comes back empty, since picturePath needs a folder; only
            // the base colour picture can be lent.
            m.normalTexture = picturePath(model, g.normalTexture.index, folder);
        }
        out.materials.push_back(std::move(m));
        int slot = static_cast<int>(out.materials.size()) - 1;
        materialSlots[index] = slot;
        return slot;
    }

    // Appends one primitive, placed by world, to the output. Returning true without adding
    // anything means it was passed over, as happens to strips and fans too; false means the file
    // is bad or over a limit, with err set. Every check comes before the first append, so a
    // refused primitive leaves the output as it was.
    bool addPrimitive(const tinygltf::Primitive& prim, const Mat4& world) {
        if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1)
            return true; // lines and points: not drawn
        int pos = gltf::attribute(prim, "POSITION"), nrm = gltf::attribute(prim, "NORMAL"),
            tex = gltf::attribute(prim, "TEXCOORD_0");
        if (pos < 0) return true;
        gltf::Accessor positions(model, pos, err, "positions");
        if (!positions.ok()) return false;
        if (!positions.isFloats(3)) {
            err = "positions must be three floats";
            return false;
        }
        const std::size_t n = positions.count();
        gltf::Accessor normals(model, nrm >= 0 ? nrm : pos, err, "normals");
        if (nrm >= 0 && !normals.isFloats(3, n)) {
            // If the accessor itself failed, err already holds the more exact reason.
            if (err.empty()) err = "normals must be three floats for each position";
            return false;
        }
        gltf::Accessor uvs(model, tex >= 0 ? tex : pos, err, "texture coordinates");
        if (tex >= 0 && !uvs.isFloats(2, n)) {
            if (err.empty()) err = "texture coordinates must be two floats for each position";
            return false;
        }
        std::vector<std::uint32_t> local;
        // The limits count over the whole mesh, not per primitive. The subtraction cannot wrap,
        // since each primitive adds no more indices than the room it was given.
        if (!gltf::readIndices(model, prim, n, limits.maxIndices - out.indices.size(), local, err))
            return false;
        if (out.vertices.size() + n > limits.maxVertices) {
            err = "the mesh has too many vertices";
            return false;
        }

        // glTF is right-handed with +X to the left of its +Z forward; the engine's X points right. Mirroring
        // X turns the winding over, and so does a mirroring node transform.
        bool mirrored = world.determinant3() < 0;
        float normalSign = mirrored ? -1.0f : 1.0f;
        // Indices in the file count from 0 within each primitive. If 24 vertices are already
        // stored, local index 0 becomes 24.
        auto base = static_cast<std::uint32_t>(out.vertices.size());
        auto vec3 = [](const gltf::Accessor& a, std::size_t i) {
            return Vec3{a.real(i, 0), a.real(i, 1), a.real(i, 2)};
        };
        for (std::size_t i = 0; i < n; ++i) {
            Vec3 p = world.transformPoint(vec3(positions, i));
            Vec3 nv = nrm >= 0 ? (world.transformNormal(vec3(normals, i)) * normalSign).normalized() : Vec3{};
            Vec2 uv = tex >= 0 ? Vec2{uvs.real(i, 0), uvs.real(i, 1)} : Vec2{};
            out.vertices.push_back({{-p.x, p.y, p.z}, {-nv.x, nv.y, nv.z}, uv});
        }
        std::size_t first = out.indices.size();
        // One or two indices left over at the end are dropped: 7 indices make two triangles.
        for (std::size_t t = 0; t + 2 < local.size(); t += 3) {
            std::uint32_t a = base + local[t], b = base + local[t + 1], c = base + local[t + 2];
            // Mirroring X flips the winding once; a mirroring node flips it back.
            if (mirrored)
                out.indices.insert(out.indices.end(), {a, b, c});
            else
                out.indices.insert(out.indices.end(), {a, c, b});
        }
        // This has to wait until the triangles are stored, because it works from the final
        // positions and winding.
        if (nrm < 0) flatNormals(first);
        // The material slot is taken only now, so primitives that were passed over or refused add
        // no unused materials.
        out.subMeshes.push_back({static_cast<std::uint32_t>(first),
                                 static_cast<std::uint32_t>(out.indices.size() - first),
                                 material(prim.material)});
        return true;
    }

    // Files without normals: each vertex takes the normal of the last triangle that uses it.
    void flatNormals(std::size_t firstIndex) {
        for (std::size_t t = firstIndex; t + 2 < out.indices.size(); t += 3) {
            MeshVertex &a = out.vertices[out.indices[t]], &b = out.vertices[out.indices[t + 1]],
                       &c = out.vertices[out.indices[t + 2]];
            // The swapped corner order makes up for the mirrored X. A file triangle (0,0,0),
            // (1,0,0), (0,1,0) faces +Z; it is stored as (0,0,0), (0,1,0), (-1,0,0), whose cross
            // product is again (0,0,1).
            Vec3 n = cross(b.position - a.position, c.position - a.position).normalized();
            a.normal = b.normal = c.normal = n;
        }
    }

    // Walks the tree depth first, handing each child its parent's combined transform. A mesh named
    // by several nodes is added once for each of them and counts against the limits every time.
    bool addNode(int index, const Mat4& parent, int depth) {
        // Roots start at depth 0. The depth limit also ends the walk when a file's nodes form a
        // loop, turning it into an error instead of endless recursion.
        if (index < 0 || index >= static_cast<int>(model.nodes.size()) || depth > 64) {
            err = "node " + std::to_string(index) + " does not exist or nests too deep";
            return false;
        }
        const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(index)];
        Mat4 world = parent * nodeMatrix(node);
        if (node.mesh >= 0) {
            if (node.mesh >= static_cast<int>(model.meshes.size())) {
                err = "node " + std::to_string(index) + " names a missing mesh";
                return false;
            }
            for (const tinygltf::Primitive& prim :
                 model.meshes[static_cast<std::size_t>(node.mesh)].primitives)
                if (!addPrimitive(prim, world)) return false;
        }
        for (int child : node.children)
            if (!addNode(child, world, depth + 1)) return false;
        return true;
    }
};

} // namespace

namespace {

// A file's primitives come one run each, and its nodes share materials: runs of the same material are joined
// into one (in the order the materials are first used), so that each material is one draw call.
void joinRunsByMaterial(MeshData& m) {
    std::vector<int> order;
    for (const SubMesh& s : m.subMeshes)
        if (std::find(order.begin(), order.end(), s.material) == order.end()) order.push_back(s.material);
    // As many materials as runs means no material repeats, so there is nothing to join.
    if (order.size() == m.subMeshes.size()) return;
    std::vector<std::uint32_t> indices;
    indices.reserve(m.indices.size());
    std::vector<SubMesh> runs;
    for (int material : order) {
        SubMesh run{static_cast<std::uint32_t>(indices.size()), 0, material};
        for (const SubMesh& s : m.subMeshes)
            if (s.material == material)
                indices.insert(indices.end(), m.indices.begin() + s.firstIndex,
                               m.indices.begin() + s.firstIndex + s.indexCount);
        run.indexCount = static_cast<std::uint32_t>(indices.size()) - run.firstIndex;
        runs.push_back(run);
    }
    m.indices = std::move(indices);
    m.subMeshes = std::move(runs);
}

// Chooses what to add in this order: the named node if one is asked for, else the roots of the
// scene, else every mesh. On failure out is emptied, so callers never see a half-built mesh.
bool build(const tinygltf::Model& model, const std::string& label, const fs::path& folder, MeshData& out,
           std::string& outError, const MeshLimits& limits, std::string_view node) {
    std::string why;
    Builder builder{model, limits, out, why, folder, {}};
    std::vector<int> roots;
    // A file without a default scene uses its first. If that does not exist either, or the index
    // is past the end, roots stays empty and the last branch below adds all meshes.
    int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (sceneIndex < static_cast<int>(model.scenes.size()))
        roots = model.scenes[static_cast<std::size_t>(sceneIndex)].nodes;
    bool built = true;
    if (!node.empty()) {
        // The first node with that name wins if several share it.
        auto named = std::find_if(model.nodes.begin(), model.nodes.end(),
                                  [&](const tinygltf::Node& n) { return n.name == node; });
        if (named == model.nodes.end()) {
            why = "no node named '" + std::string(node) + "'";
            built = false;
        } else if (named->mesh >= static_cast<int>(model.meshes.size())) {
            why = "node '" + std::string(node) + "' names a missing mesh";
            built = false;
        } else if (named->mesh >= 0) {
            for (const tinygltf::Primitive& prim :
                 model.meshes[static_cast<std::size_t>(named->mesh)].primitives)
                if (!(built = builder.addPrimitive(prim, Mat4::identity()))) break;
        }
    } else if (!roots.empty()) {
        for (int node : roots)
            if (!(built = builder.addNode(node, Mat4::identity(), 0))) break;
    } else {
        // No scene: every mesh once, untransformed.
        for (const tinygltf::Mesh& mesh : model.meshes) {
            for (const tinygltf::Primitive& prim : mesh.primitives)
                if (!(built = builder.addPrimitive(prim, Mat4::identity()))) break;
            if (!built) break;
        }
    }
    // Replaces the reason only when building went well, so that a real error is not hidden behind
    // this one.
    if (built && out.indices.empty()) why = "no triangles";
    if (!built || out.indices.empty()) {
        out = {};
        outError = label + ": " + why;
        return false;
    }
    // Joining comes first, so the bounds and tangents are computed on the final index order.
    joinRunsByMaterial(out);
    out.computeBounds();
    out.computeTangents();
    return true;
}

} // namespace

bool loadGltfMesh(const std::string& path, MeshData& out, std::string& outError, const MeshLimits& limits,
                  std::string_view node) {
    // Cleared before reading, so a file that cannot be read also leaves an empty mesh rather than
    // the caller's old one.
    out = {};
    tinygltf::Model model;
    if (!gltf::readFile(path, limits.maxFileBytes, model, outError)) return false;
    std::error_code ec;
    // Resolved in the same way as in readFile, because picturePath compares resolved picture paths
    // against this folder.
    fs::path folder = fs::weakly_canonical(fs::path(path), ec).parent_path();
    return build(model, path, folder, out, outError, limits, node);
}

bool loadGltfMeshFromMemory(std::string_view bytes, const std::string& label, MeshData& out,
                            std::string& outError, const MeshLimits& limits, std::string_view node) {
    out = {};
    tinygltf::Model model;
    if (!gltf::readMemory(bytes, label, limits.maxFileBytes, model, outError)) return false;
    return build(model, label, {}, out, outError, limits, node); // a mesh read from memory names no picture
}

} // namespace qs
