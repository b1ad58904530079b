// Reading glTF 2.0 meshes with tinygltf. Everything in the file is outside input: accessors, views and
// buffers are checked against each other before a byte is read, and buffers may only come from the file's
// own folder.

#include "render/Mat4.h"
#include "render/MeshData.h"

#include <tiny_gltf.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace qs {

namespace {

namespace fs = std::filesystem;

// What the loader's file callbacks may read; tinygltf hands it back to them as the user pointer.
// The folder must be canonical already, as insideFolder() resolves only the other path before
// comparing.
struct FileRules {
    fs::path folder;
    std::size_t maxBytes;
    /// A mesh read from memory may not name any file.
    bool noFiles = false;
};

// Resolves links and dots in the path first, then asks how it lies relative to the folder: for the
// folder /data/meshes, the path /data/meshes/../a.bin becomes /data/a.bin and then ../a.bin, which
// starts with .. and is refused. A path with no relation to the folder yields an empty result and
// is refused as well.
bool insideFolder(const FileRules& rules, const std::string& path) {
    if (rules.noFiles) return false;
    const fs::path& folder = rules.folder;
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    if (ec) return false;
    auto rel = p.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}

bool fileExists(const std::string& path, void* user) {
    auto* rules = static_cast<FileRules*>(user);
    std::error_code ec;
    return insideFolder(*rules, path) && fs::is_regular_file(path, ec);
}

// Hands the path back as it is, so a ~ or a variable in it stays plain text.
std::string expandPath(const std::string& path, void*) {
    return path;
}

bool readWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    auto* rules = static_cast<FileRules*>(user);
    if (!insideFolder(*rules, path)) {
        if (err) *err += "buffer '" + path + "' is outside the mesh's folder\n";
        return false;
    }
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec || size > rules->maxBytes) {
        if (err) *err += "buffer '" + path + "' is missing or too large\n";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the stream failed, and so gives false rather than an
    // empty buffer.
    return static_cast<bool>(in) || in.eof();
}

bool refuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing is not allowed\n";
    return false;
}

// Pictures are decoded by the renderer, once per file however many meshes use them: keep the bytes out here.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
               void*) {
    // True tells tinygltf that the picture is dealt with, so loading goes on and the material can
    // still look up the picture's URI.
    return true;
}

// One accessor's elements as floats or indices, after checking that every byte lies inside its buffer.
class AccessorReader {
public:
    // Leaves ok() false and the reason in err at the first check that fails; the element getters
    // may be called only once ok() is true. The reader points into the model's buffers and copies
    // nothing, so the model must outlive it.
    AccessorReader(const tinygltf::Model& model, int index, std::string& err) : err_(err) {
        if (index < 0 || index >= static_cast<int>(model.accessors.size())) {
            fail("accessor " + std::to_string(index) + " does not exist");
            return;
        }
        const tinygltf::Accessor& acc = model.accessors[static_cast<std::size_t>(index)];
        if (acc.sparse.isSparse) {
            fail("sparse accessors are not supported");
            return;
        }
        if (acc.bufferView < 0 || acc.bufferView >= static_cast<int>(model.bufferViews.size())) {
            fail("accessor " + std::to_string(index) + " has no buffer view");
            return;
        }
        const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(acc.bufferView)];
        if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) {
            fail("buffer view " + std::to_string(acc.bufferView) + " has no buffer");
            return;
        }
        const auto& data = model.buffers[static_cast<std::size_t>(view.buffer)].data;
        componentType_ = acc.componentType;
        components_ = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(acc.type));
        int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(acc.componentType));
        if (components_ <= 0 || componentSize <= 0) {
            fail("accessor " + std::to_string(index) + " has an unknown type");
            return;
        }
        std::size_t element = static_cast<std::size_t>(components_) * static_cast<std::size_t>(componentSize);
        // A stride of 0 means tightly packed: three floats then step by 12 bytes. A larger one
        // skips over data interleaved between the elements.
        stride_ = view.byteStride ? view.byteStride : element;
        count_ = acc.count;
        std::size_t start = view.byteOffset + acc.byteOffset;
        std::size_t viewEnd = view.byteOffset + view.byteLength;
        if (stride_ < element || viewEnd > data.size() || start > viewEnd) {
            fail("accessor " + std::to_string(index) + " lies outside its buffer");
            return;
        }
        // The last element must end inside the view. Dividing instead of multiplying avoids an
        // overflow with a huge count: with 36 bytes left, 12-byte elements and a stride of 12, (36
        // - 12) / 12 is 2, so a count of 3 passes and 4 does not. If less than one element is left
        // the subtraction wraps to a large number, and the next check refuses that case.
        if (count_ > 0 && (count_ - 1) > (viewEnd - start - element) / stride_) {
            fail("accessor " + std::to_string(index) + " lies outside its buffer");
            return;
        }
        if (count_ > 0 && viewEnd - start < element) {
            fail("accessor " + std::to_string(index) + " lies outside its buffer");
            return;
        }
        bytes_ = data.data() + start;
        ok_ = true;
    }

    bool ok() const { return ok_; }
    std::size_t count() const { return count_; }
    int components() const { return components_; }
    int componentType() const { return componentType_; }

    // The getters check neither type nor index: the caller makes sure of float components, of
    // their number and of i < count(). memcpy is used because the bytes may not be aligned for a
    // float.
    Vec2 vec2(std::size_t i) const {
        float v[2];
        std::memcpy(v, bytes_ + i * stride_, sizeof v);
        return {v[0], v[1]};
    }
    Vec3 vec3(std::size_t i) const {
        float v[3];
        std::memcpy(v, bytes_ + i * stride_, sizeof v);
        return {v[0], v[1], v[2]};
    }
    std::uint32_t index(std::size_t i) const {
        const unsigned char* p = bytes_ + i * stride_;
        switch (componentType_) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return *p;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        // Unsigned int; addPrimitive() turns other types away before it reads.
        default: {
            std::uint32_t v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        }
    }

private:
    void fail(std::string why) {
        if (err_.empty()) err_ = std::move(why);
    }
    std::string& err_;
    const unsigned char* bytes_ = nullptr;
    std::size_t stride_ = 0;
    std::size_t count_ = 0;
    int components_ = 0;
    int componentType_ = 0;
    bool ok_ = false;
};

// The node's own transform: a full matrix if it has one, else translation, rotation and scale,
// where a part that is missing or has the wrong length keeps its default.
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
    // Refused names give an empty path, so the mesh loads without that picture. The test for .. is
    // coarse and also turns away a name such as a..b.png.
    if (uri.empty() || uri.size() > 200 || uri.front() == '/' || uri.find("..") != std::string::npos)
        return {};
    // The colon rules out data: and http: URIs as well as drive letters, and the percent sign
    // rules out escapes such as %2e, which are not decoded here.
    for (unsigned char c : uri)
        if (c < 0x20 || c == '\\' || c == ':' || c == '%' || c == 0x7f) return {};
    std::string path = (folder / uri).string();
    std::error_code ec;
    // So far the name was checked as text; this also catches a link that leads out of the folder.
    // insideFolder() does not look at the size limit, hence the 0.
    return insideFolder(FileRules{folder, 0}, path) && fs::is_regular_file(path, ec) ? path : std::string{};
}

// A picture named by a mesh read from memory (lent by loaded content): "textures/<name>.png", as the game's
// own meshes name theirs, which the same content lends by name. Empty for any other reference.
std::string lentPictureName(const tinygltf::Model& model, int textureIndex) {
    if (textureIndex < 0 || textureIndex >= static_cast<int>(model.textures.size())) return {};
    int source = model.textures[static_cast<std::size_t>(textureIndex)].source;
    if (source < 0 || source >= static_cast<int>(model.images.size())) return {};
    const std::string& uri = model.images[static_cast<std::size_t>(source)].uri;
    constexpr std::string_view kFolder = "textures/", kExtension = ".png";
    if (uri.size() <= kFolder.size() + kExtension.size() || uri.size() > 200 || !uri.starts_with(kFolder) ||
        !uri.ends_with(kExtension))
        return {};
    // The size check above leaves at least one character, so front() is valid below. From
    // textures/wood.png (17 characters, 9 and 4 of them cut) remains wood.
    std::string name = uri.substr(kFolder.size(), uri.size() - kFolder.size() - kExtension.size());
    // Slashes are not in the list, so the name cannot reach into a subfolder, and a leading dot is
    // refused. The unsigned char keeps isalnum() defined for bytes above 127.
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.') || name.front() == '.') return {};
    return name;
}

Vec3 emissiveOf(const tinygltf::Material& m) {
    if (m.emissiveFactor.size() != 3) return {};
    return {static_cast<float>(m.emissiveFactor[0]), static_cast<float>(m.emissiveFactor[1]),
            static_cast<float>(m.emissiveFactor[2])};
}

// Walks the node tree and appends each primitive it can draw to out, with the node's transform
// applied to its vertices, so the result has no hierarchy. A false from a method ends the build
// with the reason in err; out may then be half filled, and loadFromBytes() clears it.
struct Builder {
    const tinygltf::Model& model;
    const MeshLimits& limits;
    MeshData& out;
    std::string& err;
    fs::path folder;
    std::map<int, int> materialSlots; // glTF material index to our material index

    // Converts a glTF material on first use and remembers its slot, so primitives that share one
    // share the slot. An index that names no material, such as -1, gets a slot with the default
    // material.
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
            if (folder.empty()) {
                m.baseColorTexture = lentPictureName(model, picture);
                m.baseColorLent = !m.baseColorTexture.empty();
            } else {
                m.baseColorTexture = picturePath(model, picture, folder);
            }
            m.emissive = emissiveOf(g);
        }
        out.materials.push_back(std::move(m));
        int slot = static_cast<int>(out.materials.size()) - 1;
        materialSlots[index] = slot;
        return slot;
    }

    // Checks the primitive's accessors against one another, then adds its vertices and triangles
    // to the mesh as one submesh. What cannot be drawn is skipped with true, so that it does not
    // cost the rest of the file.
    bool addPrimitive(const tinygltf::Primitive& prim, const Mat4& world) {
        if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1)
            return true; // lines and points: not drawn
        auto pos = prim.attributes.find("POSITION");
        if (pos == prim.attributes.end()) return true;
        AccessorReader positions(model, pos->second, err);
        if (!positions.ok()) return false;
        if (positions.components() != 3 || positions.componentType() != TINYGLTF_COMPONENT_TYPE_FLOAT) {
            err = "positions must be three floats";
            return false;
        }
        std::optional<AccessorReader> normals;
        if (auto n = prim.attributes.find("NORMAL"); n != prim.attributes.end()) {
            normals.emplace(model, n->second, err);
            if (!normals->ok()) return false;
            if (normals->components() != 3 || normals->componentType() != TINYGLTF_COMPONENT_TYPE_FLOAT ||
                normals->count() != positions.count()) {
                err = "normals must be three floats for each position";
                return false;
            }
        }
        std::optional<AccessorReader> uvs;
        if (auto t = prim.attributes.find("TEXCOORD_0"); t != prim.attributes.end()) {
            uvs.emplace(model, t->second, err);
            if (!uvs->ok()) return false;
            if (uvs->components() != 2 || uvs->componentType() != TINYGLTF_COMPONENT_TYPE_FLOAT ||
                uvs->count() != positions.count()) {
                err = "texture coordinates must be two floats for each position";
                return false;
            }
        }
        std::vector<std::uint32_t> local;
        if (prim.indices >= 0) {
            AccessorReader indices(model, prim.indices, err);
            if (!indices.ok()) return false;
            int ct = indices.componentType();
            if (indices.components() != 1 || (ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                                              ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                                              ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)) {
                err = "indices must be unsigned integers";
                return false;
            }
            // Tested before the reserve, so the count in the file cannot ask for memory beyond the
            // limit.
            if (out.indices.size() + indices.count() > limits.maxIndices) {
                err = "the mesh has too many indices";
                return false;
            }
            local.reserve(indices.count());
            for (std::size_t i = 0; i < indices.count(); ++i) {
                std::uint32_t v = indices.index(i);
                // Compared with this primitive's own vertices: base is added later, and an index
                // past them would land in another primitive or beyond the array.
                if (v >= positions.count()) {
                    err = "an index points past the last vertex";
                    return false;
                }
                local.push_back(v);
            }
        } else {
            if (positions.count() > limits.maxIndices) {
                err = "the mesh has too many indices";
                return false;
            }
            for (std::size_t i = 0; i < positions.count(); ++i)
                local.push_back(static_cast<std::uint32_t>(i));
        }
        if (out.vertices.size() + positions.count() > limits.maxVertices) {
            err = "the mesh has too many vertices";
            return false;
        }

        // glTF is right-handed with +X to the left of its +Z forward; the engine's X points right. Mirroring
        // X turns the winding over, and so does a mirroring node transform.
        bool mirrored = world.determinant3() < 0;
        float normalSign = mirrored ? -1.0f : 1.0f;
        // Indices in the file start from 0 for each primitive; with 100 vertices already in the
        // mesh, its index 2 becomes 102.
        auto base = static_cast<std::uint32_t>(out.vertices.size());
        for (std::size_t i = 0; i < positions.count(); ++i) {
            Vec3 p = world.transformPoint(positions.vec3(i));
            Vec3 n = normals ? (world.transformNormal(normals->vec3(i)) * normalSign).normalized() : Vec3{};
            Vec2 uv = uvs ? uvs->vec2(i) : Vec2{};
            out.vertices.push_back({{-p.x, p.y, p.z}, {-n.x, n.y, n.z}, uv});
        }
        std::size_t first = out.indices.size();
        // One or two indices left over at the end form no triangle and are dropped: 7 indices give
        // two triangles.
        for (std::size_t t = 0; t + 2 < local.size(); t += 3) {
            std::uint32_t a = base + local[t], b = base + local[t + 1], c = base + local[t + 2];
            // Mirroring X flips the winding once; a mirroring node flips it back.
            if (mirrored)
                out.indices.insert(out.indices.end(), {a, b, c});
            else
                out.indices.insert(out.indices.end(), {a, c, b});
        }
        // Needs the mirrored positions and the final winding, so it comes after both loops.
        if (!normals) flatNormals(first);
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
            // With the order swapped in addPrimitive() this points the same way as in the file:
            // the triangle (0,0,0), (1,0,0), (0,1,0) faces +Z, is stored as (0,0,0), (0,1,0),
            // (-1,0,0), and the cross product is again +Z.
            Vec3 n = cross(b.position - a.position, c.position - a.position).normalized();
            a.normal = b.normal = c.normal = n;
        }
    }

    // Adds a node's mesh and then its children, depth first. The depth limit also ends a file
    // whose nodes name each other in a circle, which would otherwise recurse without end.
    bool addNode(int index, const Mat4& parent, int depth) {
        if (index < 0 || index >= static_cast<int>(model.nodes.size()) || depth > 64) {
            err = "node " + std::to_string(index) + " does not exist or nests too deep";
            return false;
        }
        const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(index)];
        // The node's own transform applies first, then its parent's. A mesh named by two nodes is
        // added twice, once in each place.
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

// The common end of both loaders: parses the bytes, builds the mesh and fills in its bounds. The
// callers pass out in empty, and it is empty again after a failure, with outError starting with
// the label.
bool loadFromBytes(const std::vector<unsigned char>& bytes, const std::string& label, FileRules& rules,
                   MeshData& out, std::string& outError, const MeshLimits& limits) {
    tinygltf::TinyGLTF loader;
    // The callbacks get this pointer to rules during the load, so rules must live until it is
    // done.
    loader.SetFsCallbacks({&fileExists, &expandPath, &readWholeFile, &refuseWrite, &rules});
    loader.SetImageLoader(&skipImage, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    // A binary file starts with the four bytes glTF; anything else is parsed as JSON text.
    bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    std::string base = rules.noFiles ? std::string() : rules.folder.string();
    bool ok =
        binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                             static_cast<unsigned int>(bytes.size()), base)
               : loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<unsigned int>(bytes.size()), base);
    if (!ok) {
        while (!err.empty() && err.back() == '\n')
            err.pop_back();
        outError = label + ": not a glTF 2.0 file (" + (err.empty() ? "unreadable" : err) + ")";
        return false;
    }

    std::string why;
    Builder builder{model, limits, out, why, rules.noFiles ? fs::path() : rules.folder, {}};
    std::vector<int> roots;
    // Without a default scene the first is taken. A scene that does not exist or has no nodes
    // leaves roots empty, which leads to the branch that takes the meshes directly.
    int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (sceneIndex < static_cast<int>(model.scenes.size()))
        roots = model.scenes[static_cast<std::size_t>(sceneIndex)].nodes;
    bool built = true;
    if (!roots.empty()) {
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
    // A file may parse well and hold just lines or points; that counts as a failure too.
    if (built && out.indices.empty()) why = "no triangles";
    if (!built || out.indices.empty()) {
        out = {};
        outError = label + ": " + why;
        return false;
    }
    out.computeBounds();
    return true;
}

} // namespace

bool loadGltfMesh(const std::string& path, MeshData& out, std::string& outError, const MeshLimits& limits) {
    // Cleared first, so an early return does not leave an older mesh in out.
    out = {};
    std::error_code ec;
    fs::path file = fs::weakly_canonical(fs::path(path), ec);
    // Either failing step leaves ec set, so one test below covers both.
    auto size = ec ? 0 : fs::file_size(file, ec);
    if (ec) {
        outError = path + ": cannot be read";
        return false;
    }
    if (size > limits.maxFileBytes) {
        outError = path + ": larger than " + std::to_string(limits.maxFileBytes) + " bytes";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The limit applies to the file and again to each external buffer, not to their sum.
    FileRules rules{file.parent_path(), limits.maxFileBytes};
    return loadFromBytes(bytes, path, rules, out, outError, limits);
}

bool loadGltfMeshFromMemory(std::string_view bytes, const std::string& label, MeshData& out,
                            std::string& outError, const MeshLimits& limits) {
    out = {};
    if (bytes.size() > limits.maxFileBytes) {
        outError = label + ": larger than " + std::to_string(limits.maxFileBytes) + " bytes";
        return false;
    }
    std::vector<unsigned char> copy(bytes.begin(), bytes.end());
    // The last value, noFiles, stops buffers in separate files, while data inside the bytes
    // themselves still loads; the empty folder makes Builder look for lent picture names.
    FileRules rules{{}, limits.maxFileBytes, true};
    return loadFromBytes(copy, label, rules, out, outError, limits);
}

} // namespace qs
