#pragma once
// Reading glTF 2.0 files with tinygltf, for every loader of the engine (static meshes here, skinned models in
// engine/anim). Everything in a file is outside input: the file and its buffers are size-capped, buffers may
// only come from the file's own folder (or be embedded), images are never decoded, nothing is written, and
// every accessor is checked against its view and buffer before a byte of it is read.

#include <tiny_gltf.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qs::gltf {

/// True when `path` (resolved) lies inside `folder`.
bool insideFolder(const std::filesystem::path& folder, const std::string& path);

/// Reads a .gltf (with its buffers) or .glb of at most `maxBytes` bytes (each buffer file too). False with
/// `err` set ("<path>: cannot be read", "...: larger than N bytes", "...: not a glTF 2.0 file (why)").
bool readFile(const std::string& path, std::size_t maxBytes, tinygltf::Model& out, std::string& err);
/// The same for a file held in memory; it may not name any file. `label` names it in errors.
bool readMemory(std::string_view bytes, const std::string& label, std::size_t maxBytes, tinygltf::Model& out,
                std::string& err);

/// One accessor's elements, after checking that every byte of every element lies inside its buffer. A
/// failed check leaves `ok()` false and, if `err` is empty, says why in it ("<what> (accessor N) ...").
class Accessor {
public:
    Accessor(const tinygltf::Model& model, int index, std::string& err, const char* what);

    bool ok() const { return ok_; }
    std::size_t count() const { return count_; }
    int components() const { return components_; }
    int type() const { return type_; }
    bool isFloat() const { return type_ == TINYGLTF_COMPONENT_TYPE_FLOAT; }
    /// Unsigned 8, 16 or 32-bit integers.
    bool isUnsigned() const;
    /// Floats with `components` components and, unless `count` is 0, exactly `count` elements.
    bool isFloats(int components, std::size_t count = 0) const;

    /// Component k of element i as a float (normalised unsigned integers scaled to 0..1; other types 0).
    float real(std::size_t i, int k) const;
    /// Component k of element i of an unsigned integer accessor (other types ~0).
    std::uint32_t integer(std::size_t i, int k) const;

private:
    const unsigned char* bytes_ = nullptr;
    std::size_t stride_ = 0, count_ = 0;
    int components_ = 0, size_ = 0, type_ = 0;
    bool normalized_ = false, ok_ = false;
};

/// The index of a primitive's attribute, or -1 when it has none.
int attribute(const tinygltf::Primitive& prim, const char* name);

/// A primitive's triangle corners into `out`: its indices (single unsigned integers, each below
/// `vertexCount`), or 0..vertexCount-1 when it has none; at most `room` of them. False with `err` set.
bool readIndices(const tinygltf::Model& model, const tinygltf::Primitive& prim, std::size_t vertexCount,
                 std::size_t room, std::vector<std::uint32_t>& out, std::string& err);

} // namespace qs::gltf
