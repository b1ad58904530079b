/*
 * Loads glTF 2.0 data through tinygltf and gives checked access to its numbers. Both readFile and
 * readMemory cap the size, fill in a FileRules and go through parse, where tinygltf calls back
 * with those rules whenever it wants a buffer file. With a model loaded, a mesh loader builds an
 * Accessor for an attribute, looks at ok() or isFloats(), and only then reads elements. An
 * Accessor points into the model's buffers without copying them, so the model must outlive it and
 * stay unchanged meanwhile.
 */
#include "mesh/GltfFile.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace qs::gltf {

namespace {

namespace fs = std::filesystem;

// Reaches the callbacks as a bare user pointer. The folder must already be resolved, because
// insideFolder resolves only the path it compares with it.
struct FileRules {
    fs::path folder;
    std::size_t maxBytes;
    /// A file read from memory may not name any file.
    bool noFiles = false;
};

bool fileExists(const std::string& path, void* user) {
    auto* rules = static_cast<FileRules*>(user);
    std::error_code ec;
    return !rules->noFiles && insideFolder(rules->folder, path) && fs::is_regular_file(path, ec);
}

// The path comes back unchanged, so no variables or home shortcuts are expanded and the path that
// was checked is the one opened.
std::string expandPath(const std::string& path, void*) {
    return path;
}

bool readWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    auto* rules = static_cast<FileRules*>(user);
    std::error_code ec;
    // The folder test comes first, so a file outside is not even asked for its size.
    bool inside = !rules->noFiles && insideFolder(rules->folder, path);
    auto size = inside ? fs::file_size(path, ec) : 0;
    if (!inside || ec || size > rules->maxBytes) {
        if (err) *err += "buffer '" + path + "' is outside the file's folder, missing or too large\n";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file whose length changed after the size check, or a non-empty one that could not be
    // opened, fails here.
    return out->size() == size;
}

bool refuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing is not allowed\n";
    return false;
}

// Pictures are decoded by whoever draws them, once per file: keep the bytes out here.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
               void*) {
    return true;
}

bool parse(const std::vector<unsigned char>& bytes, const std::string& label, FileRules& rules,
           tinygltf::Model& out, std::string& outError) {
    tinygltf::TinyGLTF reader;
    // The callbacks are matched by position. tinygltf keeps the pointer to rules, which belongs to
    // the caller and so outlives the reader.
    reader.SetFsCallbacks({&fileExists, &expandPath, &readWholeFile, &refuseWrite, &rules});
    reader.SetImageLoader(&skipImage, nullptr);
    std::string err, warn;
    // The first four bytes decide between .glb and JSON text, not the file's extension; anything
    // shorter is taken as text.
    bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    std::string base = rules.noFiles ? std::string() : rules.folder.string();
    bool ok = binary
                  ? reader.LoadBinaryFromMemory(&out, &err, &warn, bytes.data(),
                                                static_cast<unsigned int>(bytes.size()), base)
                  : reader.LoadASCIIFromString(&out, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<unsigned int>(bytes.size()), base);
    if (!ok) {
        // Messages from the callbacks above end in a newline, which would break the single-line
        // error.
        while (!err.empty() && err.back() == '\n')
            err.pop_back();
        outError = label + ": not a glTF 2.0 file (" + (err.empty() ? "unreadable" : err) + ")";
        out = {};
    }
    return ok;
}

} // namespace

// Resolving first means ".." and links are followed before comparing. The comparison goes by path
// parts, not by text prefix: for folder /a/b, the path /a/b/c.bin gives "c.bin" and passes, while
// /a/b2/c.bin gives "../b2/c.bin" and is refused. An empty folder contains nothing.
bool insideFolder(const fs::path& folder, const std::string& path) {
    if (folder.empty()) return false;
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    if (ec) return false;
    auto rel = p.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}

bool readFile(const std::string& path, std::size_t maxBytes, tinygltf::Model& out, std::string& err) {
    std::error_code ec;
    fs::path file = fs::weakly_canonical(fs::path(path), ec);
    auto size = ec ? 0 : fs::file_size(file, ec);
    // One test covers both steps: if resolving fails, file_size is skipped and ec still holds that
    // error.
    if (ec) {
        err = path + ": cannot be read";
        return false;
    }
    if (size > maxBytes) {
        err = path + ": larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FileRules rules{file.parent_path(), maxBytes};
    return parse(bytes, path, rules, out, err);
}

bool readMemory(std::string_view bytes, const std::string& label, std::size_t maxBytes, tinygltf::Model& out,
                std::string& err) {
    if (bytes.size() > maxBytes) {
        err = label + ": larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    std::vector<unsigned char> copy(bytes.begin(), bytes.end());
    FileRules rules{{}, maxBytes, true};
    return parse(copy, label, rules, out, err);
}

// Each check guards the lookup after it: the accessor index, then its view, then the view's
// buffer, then the byte range. ok_ turns true only at the very end, but type and component count
// may be filled in earlier, so they mean nothing until ok() has been checked.
Accessor::Accessor(const tinygltf::Model& model, int index, std::string& err, const char* what) {
    auto fail = [&](const char* why) {
        // An earlier message is kept, so one err can be passed through several accessors and still
        // name the first failure.
        if (err.empty()) err = std::string(what) + " (accessor " + std::to_string(index) + ") " + why;
    };
    if (index < 0 || index >= static_cast<int>(model.accessors.size())) {
        fail("does not exist");
        return;
    }
    const tinygltf::Accessor& acc = model.accessors[static_cast<std::size_t>(index)];
    if (acc.sparse.isSparse) {
        fail("is sparse, which is not supported");
        return;
    }
    if (acc.bufferView < 0 || acc.bufferView >= static_cast<int>(model.bufferViews.size())) {
        fail("has no buffer view");
        return;
    }
    const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(acc.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) {
        fail("has no buffer");
        return;
    }
    const auto& data = model.buffers[static_cast<std::size_t>(view.buffer)].data;
    type_ = acc.componentType;
    normalized_ = acc.normalized;
    components_ = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(acc.type));
    size_ = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(acc.componentType));
    if (components_ <= 0 || size_ <= 0) {
        fail("has an unknown type");
        return;
    }
    std::size_t element = static_cast<std::size_t>(components_) * static_cast<std::size_t>(size_);
    // A stride of 0 in the view means the elements are tightly packed.
    stride_ = view.byteStride ? view.byteStride : element;
    count_ = acc.count;
    // Sums checked one by one, so that huge offsets cannot wrap around.
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset ||
        acc.byteOffset > view.byteLength || stride_ < element) {
        fail("lies outside its buffer");
        return;
    }
    std::size_t start = view.byteOffset + acc.byteOffset;
    std::size_t viewEnd = view.byteOffset + view.byteLength;
    // The last element needs only its own bytes, not a full stride. With 12-byte elements, stride
    // 16 and count 3, 44 bytes suffice: (44 - 12) / 16 = 2, which equals count - 1. With 43 bytes
    // the division gives 1 and the accessor is refused. Dividing avoids a product that could
    // overflow.
    if (count_ > 0 && (viewEnd - start < element || (count_ - 1) > (viewEnd - start - element) / stride_)) {
        fail("lies outside its buffer");
        return;
    }
    bytes_ = data.data() + start;
    ok_ = true;
}

bool Accessor::isUnsigned() const {
    return type_ == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
           type_ == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT || type_ == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
}

bool Accessor::isFloats(int components, std::size_t count) const {
    return ok_ && isFloat() && components_ == components && (count == 0 || count_ == count);
}

// Neither i nor k is checked here; the caller stays below count() and components() on an accessor
// that is ok(). A normalised byte of 255 gives 1.0, an unnormalised one 255.0.
float Accessor::real(std::size_t i, int k) const {
    const unsigned char* p =
        bytes_ + i * stride_ + static_cast<std::size_t>(k) * static_cast<std::size_t>(size_);
    switch (type_) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float v;
        // Copied rather than cast, since a view's offsets need not leave the value aligned for its
        // type.
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return normalized_ ? static_cast<float>(*p) / 255.0f : static_cast<float>(*p);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return normalized_ ? static_cast<float>(v) / 65535.0f : static_cast<float>(v);
    }
    default:
        return 0;
    }
}

std::uint32_t Accessor::integer(std::size_t i, int k) const {
    const unsigned char* p =
        bytes_ + i * stride_ + static_cast<std::size_t>(k) * static_cast<std::size_t>(size_);
    switch (type_) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return *p;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    default:
        return ~0u;
    }
}

int attribute(const tinygltf::Primitive& prim, const char* name) {
    auto it = prim.attributes.find(name);
    return it == prim.attributes.end() ? -1 : it->second;
}

// The room is what the caller still has left for the whole mesh. The size is tested before
// anything is stored, but a bad index found midway returns false with the earlier ones still in
// out.
bool readIndices(const tinygltf::Model& model, const tinygltf::Primitive& prim, std::size_t vertexCount,
                 std::size_t room, std::vector<std::uint32_t>& out, std::string& err) {
    out.clear();
    if (prim.indices < 0) {
        if (vertexCount > room) {
            err = "too many indices";
            return false;
        }
        for (std::size_t i = 0; i < vertexCount; ++i)
            out.push_back(static_cast<std::uint32_t>(i));
        return true;
    }
    Accessor idx(model, prim.indices, err, "indices");
    if (!idx.ok()) return false;
    if (idx.components() != 1 || !idx.isUnsigned()) {
        err = "indices must be unsigned integers";
        return false;
    }
    if (idx.count() > room) {
        err = "too many indices";
        return false;
    }
    out.reserve(idx.count());
    for (std::size_t i = 0; i < idx.count(); ++i) {
        std::uint32_t v = idx.integer(i, 0);
        // With this check callers can use the indices on their vertex arrays without testing
        // again. For 4 vertices, 3 passes and 4 fails.
        if (v >= vertexCount) {
            err = "an index points past the last vertex";
            return false;
        }
        out.push_back(v);
    }
    return true;
}

} // namespace qs::gltf
