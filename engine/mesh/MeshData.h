#pragma once
// Triangle meshes on the CPU side: the primitives every scene can name ("box", "sphere", "capsule", "plane")
// and meshes read from glTF 2.0 files. No OpenGL here, so tools, tests and headless code can use them.
//
// Meshes are in the engine's frame (Y up, Z forward, X right) and every triangle (a, b, c) has its outward
// normal along cross(b - a, c - a).

#include "core/Color.h"
#include "core/Math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    /// Texture coordinates (0, 0 at the top left of the picture, as glTF has them).
    Vec2 uv;
    /// The surface direction of growing u, at right angles to the normal, and the side the picture's "up"
    /// (falling v) lies on: bitangent = cross(normal, tangent) × tangentSign. What a normal map is read in.
    Vec3 tangent{1, 0, 0};
    float tangentSign = 1;
};

/// How a part of a mesh looks: its base colour (times the picture, if any) and the light it gives off
/// itself. Picture paths are file paths (the mesh file's folder and the picture's name). A normal map
/// (tangent space, glTF's convention: red along growing u, green towards the picture's top, blue out of the
/// surface) bends the light on the surface; without one the surface is lit by its vertex normals.
struct MeshMaterial {
    Color baseColor;
    /// The picture's file; for a mesh read from memory (lent by loaded content), the name of a picture that
    /// content lends (kind "texture"), with `baseColorLent` set.
    std::string baseColorTexture;
    bool baseColorLent = false;
    Vec3 emissive;
    std::string normalTexture;
    /// 0 for a matte surface; up to 1 for water, glass and lenses (glTF's roughness under 0.5, as
    /// 1 − roughness / 0.5): it mirrors the sky and the sun, and ripples where it faces up.
    float gloss = 0;
};

/// A run of triangles drawn with one material.
struct SubMesh {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    int material = 0;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    /// Materials and the index runs that use them; a mesh without any is one run of a plain white material.
    std::vector<MeshMaterial> materials;
    std::vector<SubMesh> subMeshes;
    Vec3 boundsMin;
    Vec3 boundsMax;

    bool empty() const { return indices.empty(); }
    std::size_t triangleCount() const { return indices.size() / 3; }
    /// Recomputes the bounds from the vertices.
    void computeBounds();
    /// Works out each vertex's tangent from the texture coordinates of the triangles that use it; vertices
    /// whose triangles have no usable coordinates get any direction at right angles to the normal.
    void computeTangents();
};

namespace meshes {

/// True for the names of the built-in primitives.
bool isPrimitive(std::string_view name);
/// A built-in primitive by name; an empty mesh for other names.
MeshData primitive(std::string_view name);
/// A cube of side 1 centred on the origin.
MeshData box();
/// A sphere of diameter 1 centred on the origin.
MeshData sphere(int segments = 24, int rings = 16);
/// An upright capsule of height 2 and radius 0.5 centred on the origin.
MeshData capsule(int segments = 24, int ringsPerCap = 8);
/// A 10 × 10 square in the XZ plane facing up.
MeshData plane();

} // namespace meshes

/// Limits on what a mesh file may make us allocate.
struct MeshLimits {
    std::size_t maxFileBytes = 64u << 20;
    std::size_t maxVertices = 2'000'000;
    std::size_t maxIndices = 6'000'000;
};

/// Reads a glTF 2.0 file (.gltf with its buffers, or .glb) into one mesh: every triangle primitive of every
/// node of the default scene, with the node transforms applied, converted to the engine's frame, one run of
/// triangles per material (the primitives that share a material joined). Buffers may only come from the
/// file's own folder (or be embedded); pictures are not decoded here: a material keeps the path of its
/// picture file if that is a relative path inside the folder (embedded pictures are not used). False with
/// `outError` set for a file that cannot be read or does not hold a valid triangle mesh; `out` is then left
/// empty. With `node` set, only the first node of that name is read: its own primitives in its own frame
/// (neither its transform nor its parents' applied, nor its children), so that an object of the scene can
/// carry it and move it (a rifle's bolt). A file without a node of that name is an error.
bool loadGltfMesh(const std::string& path, MeshData& out, std::string& outError,
                  const MeshLimits& limits = {}, std::string_view node = {});
/// Reads a glTF 2.0 file held in memory (a .glb, or a .gltf whose buffers are embedded as data: addresses;
/// it may not name any file). `label` names it in errors.
bool loadGltfMeshFromMemory(std::string_view bytes, const std::string& label, MeshData& out,
                            std::string& outError, const MeshLimits& limits = {}, std::string_view node = {});

} // namespace qs
