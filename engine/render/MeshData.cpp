/*
 * Builds simple triangle meshes in code, without a model file, and measures a mesh's axis-aligned
 * bounds. primitive() picks a builder by name; the sphere and the capsule describe themselves as
 * rings and hand these to lathe(), while the box and the plane write their vertices directly. The
 * builders share one winding rule: cross(b − a, c − a) points out of the surface, which back-face
 * culling relies on. The bounds are stored, so they are computed last, once the vertices are in
 * place, and do not follow later edits.
 */
#include "render/MeshData.h"

#include <algorithm>
#include <cmath>

namespace qs {

void MeshData::computeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = Vec3{};
        return;
    }
    // Starting from a real vertex rather than from zero keeps the origin out of the box: vertices
    // at x = 3 and x = 5 give 3 to 5, not 0 to 5.
    boundsMin = boundsMax = vertices[0].position;
    for (const MeshVertex& v : vertices) {
        boundsMin = {std::min(boundsMin.x, v.position.x), std::min(boundsMin.y, v.position.y),
                     std::min(boundsMin.z, v.position.z)};
        boundsMax = {std::max(boundsMax.x, v.position.x), std::max(boundsMax.y, v.position.y),
                     std::max(boundsMax.z, v.position.z)};
    }
}

namespace meshes {

namespace {

// Adds the triangle facing away from the surface: its winding follows the vertices' normals, so the
// generators below need not get every quad's order right by hand. Degenerate triangles (at the poles) go.
void addOutward(MeshData& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const MeshVertex &va = mesh.vertices[a], &vb = mesh.vertices[b], &vc = mesh.vertices[c];
    Vec3 n = cross(vb.position - va.position, vc.position - va.position);
    // The cross product's length is twice the triangle's area, so this drops triangles whose
    // points nearly coincide before their meaningless direction is used below.
    if (n.sqrLength() < 1e-12f) return;
    Vec3 surface = va.normal + vb.normal + vc.normal;
    if (dot(n, surface) < 0) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// Rings of vertices around the Y axis, joined ring to ring: the sphere and the capsule.
struct Ring {
    float theta;   // angle from +Y
    float yOffset; // the capsule's hemispheres sit above and below its middle
};

// Each ring gets segments + 1 vertices: the last repeats the place of the first, at phi = 2π, so
// ring r starts at r * (segments + 1). With 8 segments, vertex 2 of ring 3 has index 3 * 9 + 2 =
// 29. Texture coordinates stay zero.
MeshData lathe(const std::vector<Ring>& rings, int segments, float radius) {
    MeshData mesh;
    for (const Ring& ring : rings) {
        for (int s = 0; s <= segments; ++s) {
            float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vec3 n{std::sin(ring.theta) * std::cos(phi), std::cos(ring.theta),
                   std::sin(ring.theta) * std::sin(phi)};
            mesh.vertices.push_back({n * radius + Vec3{0, ring.yOffset, 0}, n, {}});
        }
    }
    auto index = [&](std::size_t r, int s) {
        return static_cast<std::uint32_t>(r * static_cast<std::size_t>(segments + 1) +
                                          static_cast<std::size_t>(s));
    };
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
        for (int s = 0; s < segments; ++s) {
            addOutward(mesh, index(r, s), index(r + 1, s), index(r + 1, s + 1));
            addOutward(mesh, index(r, s), index(r + 1, s + 1), index(r, s + 1));
        }
    }
    mesh.computeBounds();
    return mesh;
}

} // namespace

bool isPrimitive(std::string_view name) {
    return name == "box" || name == "sphere" || name == "capsule" || name == "plane";
}

// An unknown name gives an empty mesh. The names here must match those in isPrimitive().
MeshData primitive(std::string_view name) {
    if (name == "box") return box();
    if (name == "sphere") return sphere();
    if (name == "capsule") return capsule();
    if (name == "plane") return plane();
    return {};
}

MeshData box() {
    struct Face {
        Vec3 n, u, v; // cross(u, v) == n
    };
    const Face faces[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    MeshData mesh;
    for (const Face& f : faces) {
        auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        // The corners go round from (−u, −v), so that both triangles wind along cross(u, v) = n.
        // The picture's v runs downward: t = 1 gives v = 0 and t = −1 gives v = 1.
        for (auto [s, t] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
            mesh.vertices.push_back({(f.n + f.u * static_cast<float>(s) + f.v * static_cast<float>(t)) * 0.5f,
                                     f.n,
                                     {static_cast<float>(s + 1) * 0.5f, static_cast<float>(1 - t) * 0.5f}});
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh.computeBounds();
    return mesh;
}

MeshData sphere(int segments, int rings) {
    // Fewer than three segments enclose no volume, and with a single step both rings would be
    // poles and leave degenerate triangles alone.
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    std::vector<Ring> list;
    for (int r = 0; r <= rings; ++r)
        list.push_back({kPi * static_cast<float>(r) / static_cast<float>(rings), 0});
    return lathe(list, segments, 0.5f);
}

MeshData capsule(int segments, int ringsPerCap) {
    segments = std::max(segments, 3);
    ringsPerCap = std::max(ringsPerCap, 1);
    // Radius 0.5 around cap centres at y = ±0.5 makes the capsule 2 units tall, from −1 to 1.
    std::vector<Ring> list;
    for (int r = 0; r <= ringsPerCap; ++r)
        list.push_back({0.5f * kPi * static_cast<float>(r) / static_cast<float>(ringsPerCap), 0.5f});
    // The second equator ring, half a unit lower, closes the cylinder between the caps.
    for (int r = 0; r <= ringsPerCap; ++r)
        list.push_back(
            {0.5f * kPi + 0.5f * kPi * static_cast<float>(r) / static_cast<float>(ringsPerCap), -0.5f});
    return lathe(list, segments, 0.5f);
}

MeshData plane() {
    MeshData mesh;
    const Vec3 up{0, 1, 0};
    for (auto [x, z] : {std::pair{-5.f, -5.f}, {-5.f, 5.f}, {5.f, 5.f}, {5.f, -5.f}})
        mesh.vertices.push_back({{x, 0, z}, up, {}});
    // cross((−5,0,5) − (−5,0,−5), (5,0,5) − (−5,0,−5)) = cross((0,0,10), (10,0,10)) points up.
    mesh.indices = {0, 1, 2, 0, 2, 3};
    mesh.computeBounds();
    return mesh;
}

} // namespace meshes

} // namespace qs
