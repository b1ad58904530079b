#include "mesh/MeshData.h"

#include <algorithm>
#include <cmath>

namespace qs {

void MeshData::computeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = Vec3{};
        return;
    }
    boundsMin = boundsMax = vertices[0].position;
    for (const MeshVertex& v : vertices) {
        boundsMin = {std::min(boundsMin.x, v.position.x), std::min(boundsMin.y, v.position.y),
                     std::min(boundsMin.z, v.position.z)};
        boundsMax = {std::max(boundsMax.x, v.position.x), std::max(boundsMax.y, v.position.y),
                     std::max(boundsMax.z, v.position.z)};
    }
}

void MeshData::computeTangents() {
    // Per triangle, the directions of growing u and growing v on the surface, summed at each corner.
    std::vector<Vec3> alongU(vertices.size()), alongV(vertices.size());
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::uint32_t i[3] = {indices[t], indices[t + 1], indices[t + 2]};
        const MeshVertex &a = vertices[i[0]], &b = vertices[i[1]], &c = vertices[i[2]];
        Vec3 e1 = b.position - a.position, e2 = c.position - a.position;
        float du1 = b.uv.x - a.uv.x, dv1 = b.uv.y - a.uv.y, du2 = c.uv.x - a.uv.x, dv2 = c.uv.y - a.uv.y;
        float det = du1 * dv2 - du2 * dv1;
        if (!(std::fabs(det) > 1e-12f)) continue; // no coordinates, or all on a line
        Vec3 u = (e1 * dv2 - e2 * dv1) / det, v = (e2 * du1 - e1 * du2) / det;
        for (std::uint32_t k : i) {
            alongU[k] = alongU[k] + u;
            alongV[k] = alongV[k] + v;
        }
    }
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        MeshVertex& m = vertices[k];
        Vec3 n = m.normal;
        Vec3 t = alongU[k] - n * dot(n, alongU[k]);
        if (t.sqrLength() < 1e-12f) {
            // Any direction at right angles to the normal.
            t = std::fabs(n.x) < 0.9f ? cross(n, Vec3{1, 0, 0}) : cross(n, Vec3{0, 1, 0});
            t = cross(t, n);
        }
        m.tangent = t.sqrLength() > 0 ? t.normalized() : Vec3{1, 0, 0};
        // The picture's top is towards falling v.
        m.tangentSign = dot(cross(n, m.tangent), alongV[k]) > 0 ? -1.0f : 1.0f;
    }
}

namespace meshes {

namespace {

// Adds the triangle facing away from the surface: its winding follows the vertices' normals, so the
// generators below need not get every quad's order right by hand. Degenerate triangles (at the poles) go.
void addOutward(MeshData& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const MeshVertex &va = mesh.vertices[a], &vb = mesh.vertices[b], &vc = mesh.vertices[c];
    Vec3 n = cross(vb.position - va.position, vc.position - va.position);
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
