/*
 * Turns the colliders of game objects into world-space triangles, plus areas (a convex footprint
 * in x and z with a height range) for solid shapes and for places marked not walkable.
 * `gatherNavGeometry` asks `roleOf` how an object takes part and passes its enabled colliders to
 * `addCollider`, which keeps meshes as triangles and replaces spheres and capsules by enclosing
 * boxes. `gatherSceneGeometry` does the same from inside a scene load. `hashNavGeometry` condenses
 * the result and the bake settings into one number that depends on the order of the lists, so
 * objects must be gathered in a stable order.
 */
#include "nav/NavGeometry.h"

#include "core/GameObject.h"
#include "core/Runtime.h"
#include "core/Transform.h"
#include "nav/NavMeshAgent.h"
#include "nav/NavMeshModifier.h"
#include "physics/CharacterController.h"
#include "physics/Collider.h"
#include "physics/Rigidbody.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace qs {

namespace {

// Rounds to thousandths of a unit, so 1.23449 becomes 1.234. Corners that differ by tiny float
// errors mostly land on the same value, which helps the exact comparisons in `hullXZ`.
float roundMm(float v) {
    return std::round(v * 1000.0f) / 1000.0f;
}

Vec3 roundMm(Vec3 v) {
    return {roundMm(v.x), roundMm(v.y), roundMm(v.z)};
}

/// How an object's colliders take part, from the nearest deciding object up its parents.
struct Role {
    bool ignored = false;
    bool blocked = false;
};

/// The roles of the objects met in one gathering: the body parts of a character share their parents, whose
/// components are looked through once.
using RoleMemo = std::unordered_map<const Transform*, Role>;

// Works from the root down by recursion: the parent's role is the starting value and the object's
// own components then change it. The memo is keyed by transform alone, so one memo must serve a
// single value of `withOwnMeshParts` and must not outlive the objects.
Role roleOf(const Transform& t, bool withOwnMeshParts, RoleMemo& memo) {
    if (auto it = memo.find(&t); it != memo.end()) return it->second;
    Role role = t.parent() ? roleOf(*t.parent(), withOwnMeshParts, memo) : Role{};
    const GameObject& o = t.gameObject();
    // `ignored` is sticky: once a parent sets it, nothing further down clears it, so everything
    // below a moving body stays out. `blocked` differs, since a modifier lower down can overwrite
    // it in either direction.
    if (o.getComponent<Rigidbody>() || o.getComponent<CharacterController>() ||
        o.getComponent<NavMeshAgent>())
        role.ignored = true;
    if (const auto* m = o.getComponent<NavMeshModifier>()) {
        if (m->ignoreFromBuild || (!withOwnMeshParts && !m->ownMesh.empty())) role.ignored = true;
        // The nearest modifier decides.
        role.blocked = !m->walkable;
    }
    memo.emplace(&t, role);
    return role;
}

/// The convex hull (x, z) of points, counter-clockwise (Andrew's monotone chain).
std::vector<Vec3> hullXZ(std::vector<Vec3> points) {
    // Sorting by x, then z, is what the chain method relies on; it also puts equal points side by
    // side for `unique`. Points that differ in y alone count as equal, so the eight corners of an
    // upright box shrink to four.
    std::sort(points.begin(), points.end(),
              [](Vec3 a, Vec3 b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    points.erase(
        std::unique(points.begin(), points.end(), [](Vec3 a, Vec3 b) { return a.x == b.x && a.z == b.z; }),
        points.end());
    // One or two distinct points, or none, have no area and come back as they are, so a footprint
    // may have fewer than three points.
    if (points.size() < 3) return points;
    // Positive when o, a, b turn counter-clockwise with x to the right and z upwards, and zero
    // when they lie on a line.
    auto turn = [](Vec3 o, Vec3 a, Vec3 b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); };
    std::vector<Vec3> hull(points.size() * 2);
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Testing for <= 0 also drops points in the middle of a straight edge, leaving just the
        // true corners.
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The way back starts at the last point but one, because the last already ends the first
    // chain. `lower` stops the popping from eating into that chain.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The way back ends on the starting point again, so the final entry is a duplicate. A square
    // fills five entries and keeps four.
    hull.resize(k - 1);
    return hull;
}

// `points` must not be empty, since the height range starts from its first element; the callers
// pass eight corners or check first.
NavArea areaOf(const std::vector<Vec3>& points) {
    NavArea area;
    area.footprint = hullXZ(points);
    area.minY = area.maxY = points.front().y;
    for (Vec3 p : points) {
        area.minY = std::min(area.minY, p.y);
        area.maxY = std::max(area.maxY, p.y);
    }
    return area;
}

/// A transform's world pose, read once per collider (each read walks the parent chain).
struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    explicit Pose(const Transform& t)
        : position(t.position()), rotation(t.rotation()), scale(t.lossyScale()) {}
    // The order is scale, rotate, move. Scaling after the rotation would stretch along the world's
    // axes instead of the object's.
    Vec3 point(Vec3 local) const { return position + rotation * qs::scale(scale, local); }
};

/// The eight corners of a local box around `center` with half size `half`, in world space.
std::array<Vec3, 8> boxCorners(const Pose& t, Vec3 center, Vec3 half) {
    std::array<Vec3, 8> out;
    // The bits of i choose the side: 1 for x, 2 for y, 4 for z. Corner 5 is therefore high x, low
    // y, high z. `addBox` finds its faces from this same numbering.
    for (int i = 0; i < 8; ++i) {
        Vec3 local{center.x + (i & 1 ? half.x : -half.x), center.y + (i & 2 ? half.y : -half.y),
                   center.z + (i & 4 ? half.z : -half.z)};
        out[static_cast<std::size_t>(i)] = roundMm(t.point(local));
    }
    return out;
}

// Winds the triangle so that its normal has no negative part along `outward`, whichever way round
// the corners came. At a right angle to `outward` the given order stays. Triangles without any
// area are left out, though their vertices remain in the list.
void addTriangle(NavGeometry& g, int a, int b, int c, Vec3 outward) {
    Vec3 va = g.vertices[static_cast<std::size_t>(a)], vb = g.vertices[static_cast<std::size_t>(b)],
         vc = g.vertices[static_cast<std::size_t>(c)];
    Vec3 n = cross(vb - va, vc - va);
    if (n.sqrLength() == 0) return;
    if (dot(n, outward) < 0) std::swap(b, c);
    g.triangles.insert(g.triangles.end(), {a, b, c});
}

void addBox(NavGeometry& g, const std::array<Vec3, 8>& corners) {
    // Corner numbers run from 0 to 7, while triangles index the shared vertex list, so the list's
    // size before the corners go in is added to them.
    const int base = static_cast<int>(g.vertices.size());
    Vec3 middle{};
    for (Vec3 c : corners) {
        g.vertices.push_back(c);
        middle += c;
    }
    middle = middle / 8;
    // Faces by the corner bit that is fixed: x (1), y (2), z (4), at its low or high value.
    for (int axis : {1, 2, 4}) {
        for (int high : {0, 1}) {
            std::array<int, 4> face{};
            int n = 0;
            for (int i = 0; i < 8; ++i)
                if (((i & axis) != 0) == (high != 0)) face[static_cast<std::size_t>(n++)] = i;
            // face holds the corners in bit order: 0,1,3,2 walks around the quad.
            Vec3 centre = (corners[face[0]] + corners[face[1]] + corners[face[2]] + corners[face[3]]) / 4;
            // Pointing from the middle of the box to the face gives the outside even when a
            // negative scale has mirrored the corners.
            Vec3 out = centre - middle;
            // Both triangles share the diagonal from face[0] to face[3]. For the high x side, face
            // is 1, 3, 5, 7 and the triangles are 1, 3, 7 and 1, 7, 5.
            addTriangle(g, base + face[0], base + face[1], base + face[3], out);
            addTriangle(g, base + face[0], base + face[3], base + face[2], out);
        }
    }
}

/// Adds a collider's shape (`addTriangles`: it is solid) and, if `blocked`, its footprint as not walkable.
void addCollider(NavGeometry& g, const Collider& c, bool addTriangles, bool blocked) {
    const Pose t(c.transform());
    std::vector<Vec3> points;
    if (const auto* mesh = componentAs<MeshCollider>(&c)) {
        const auto& v = mesh->vertices();
        const auto& idx = mesh->indices();
        // The index checks come before anything is written, so a refused mesh leaves `g` as it
        // was.
        if (idx.size() % 3 != 0) return;
        for (int i : idx)
            if (i < 0 || static_cast<std::size_t>(i) >= v.size()) return; // the physics refuses it too
        const int base = static_cast<int>(g.vertices.size());
        for (Vec3 p : v) {
            Vec3 w = roundMm(t.point(p));
            g.vertices.push_back(w);
            points.push_back(w);
        }
        if (addTriangles)
            for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
                addTriangle(g, base + idx[i], base + idx[i + 1], base + idx[i + 2], Vec3::up());
        // A mesh adds no entry to `solids`; that list receives the box-shaped colliders further
        // down. Its blocked area is the hull of the whole mesh, so hollows and holes in its
        // outline are covered too.
        if (blocked && !points.empty()) g.blocked.push_back(areaOf(points));
        return;
    }
    std::array<Vec3, 8> corners;
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        Vec3 s = box->size();
        // Half sizes stay in local units here, because `boxCorners` applies the scale through
        // `Pose::point`.
        corners = boxCorners(t, c.center(), {std::fabs(s.x) / 2, std::fabs(s.y) / 2, std::fabs(s.z) / 2});
    } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        const Vec3 s = t.scale;
        // The largest scale sets the radius on all axes. Radius 0.5 under scale (1, 3, 2) gives r
        // = 1.5, so a cube of side 3 lined up with the world's axes; rotation affects its centre
        // alone.
        float r = std::fabs(sphere->radius()) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
        Vec3 centre = t.point(c.center());
        for (int i = 0; i < 8; ++i)
            corners[static_cast<std::size_t>(i)] =
                roundMm(centre + Vec3{i & 1 ? r : -r, i & 2 ? r : -r, i & 4 ? r : -r});
    } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        const Vec3 s = t.scale;
        // The direction's numeric value serves as an axis index: 0 for x, 1 for y, 2 for z.
        const int axis = static_cast<int>(capsule->direction());
        const float sa[3] = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
        float side = 0;
        for (int i = 0; i < 3; ++i)
            if (i != axis) side = std::max(side, sa[i]);
        // The radius grows with the larger of the two scales across the axis, the height with the
        // scale along it. Radius 0.5, height 2 along y and scale (1, 3, 2) give r = 1 and along =
        // 3: a box of 2 × 6 × 2.
        const float r = std::fabs(capsule->radius()) * side;
        // A capsule shorter than its own width is a sphere, so half its length cannot fall below
        // r.
        const float along = std::max(std::fabs(capsule->height()) * sa[axis] / 2, r);
        // The box in world units around the scaled centre, turned with the object.
        Vec3 half{r, r, r};
        (axis == 0 ? half.x : axis == 1 ? half.y : half.z) = along;
        Vec3 centre = t.point(c.center());
        for (int i = 0; i < 8; ++i) {
            // These offsets already include the scale, so they are turned and moved but do not go
            // through `t.point`, which would scale them again.
            Vec3 local{i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z};
            corners[static_cast<std::size_t>(i)] = roundMm(centre + t.rotation * local);
        }
    } else {
        return; // a collider type the bake does not know
    }
    if (addTriangles) {
        addBox(g, corners);
        g.solids.push_back(areaOf({corners.begin(), corners.end()}));
    }
    // Independent of the solid part: a trigger under a modifier that is not walkable adds this
    // area and no triangles, while a solid collider there adds both.
    if (blocked) g.blocked.push_back(areaOf({corners.begin(), corners.end()}));
}

/// FNV-1a over 64-bit words (one multiply per word, not per byte).
struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void i64(std::int64_t v) {
        h ^= static_cast<std::uint64_t>(v);
        h *= 1099511628211ull;
        // Multiplication carries changes towards the higher bits only; folding the high bits back
        // down lets them reach the low ones as well.
        h ^= h >> 29;
    }
    // Hashes whole thousandths instead of float bits, so 0.25 enters as 250, and −0 and 0 count
    // the same.
    void mm(float v) { i64(static_cast<std::int64_t>(std::llround(static_cast<double>(v) * 1000.0))); }
    void point(Vec3 v) {
        mm(v.x);
        mm(v.y);
        mm(v.z);
    }
    void area(const NavArea& a) {
        // The count goes in first, so that points of one area cannot be mistaken for those of the
        // next.
        i64(static_cast<std::int64_t>(a.footprint.size()));
        for (Vec3 p : a.footprint) {
            mm(p.x);
            mm(p.z);
        }
        mm(a.minY);
        mm(a.maxY);
    }
};

} // namespace

bool NavGeometry::bounds(Vec3& outMin, Vec3& outMax) const {
    // With no vertices the outputs are left untouched, so callers must look at the result before
    // using them.
    if (vertices.empty()) return false;
    outMin = outMax = vertices.front();
    for (Vec3 v : vertices) {
        outMin = {std::min(outMin.x, v.x), std::min(outMin.y, v.y), std::min(outMin.z, v.z)};
        outMax = {std::max(outMax.x, v.x), std::max(outMax.y, v.y), std::max(outMax.z, v.z)};
    }
    return true;
}

NavGeometry gatherNavGeometry(const std::vector<GameObject*>& objects, bool withOwnMeshParts) {
    NavGeometry g;
    RoleMemo roles;
    for (const GameObject* obj : objects) {
        if (!obj || obj->isBeingDestroyed()) continue;
        // Objects without a collider are passed over before `roleOf` climbs their parents, which
        // spares the component lookups for them.
        bool hasCollider = false;
        for (const auto& comp : obj->components())
            if (comp->asCollider()) hasCollider = true;
        if (!hasCollider) continue;
        const Role role = roleOf(obj->transform(), withOwnMeshParts, roles);
        if (role.ignored) continue;
        for (const auto& comp : obj->components()) {
            const auto* c = comp->asCollider();
            if (!c || !c->enabled() || componentAs<CharacterController>(c)) continue;
            // Triggers do not hold anything up, so they matter just for marking an area as
            // blocked.
            const bool solid = !c->isTrigger();
            if (solid || role.blocked) addCollider(g, *c, solid, role.blocked);
        }
    }
    return g;
}

// Lists the root and everything below it, parents before children and siblings in their own order.
std::vector<GameObject*> hierarchyOf(GameObject& root) {
    std::vector<GameObject*> out;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* obj = stack.back();
        stack.pop_back();
        out.push_back(obj);
        const auto& children = obj->transform().children();
        // The stack hands back the last entry first, so children go on in reverse. A root with
        // children A and B, where A has child C, comes out as root, A, C, B.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(&(*it)->gameObject());
    }
    return out;
}

void appendNavGeometry(NavGeometry& into, const NavGeometry& more) {
    // Must be read before the vertices are appended: with 8 vertices already present, index 2 of
    // `more` becomes 10. `more` must be a different object from `into`, as a vector cannot insert
    // a range of itself.
    const int base = static_cast<int>(into.vertices.size());
    into.vertices.insert(into.vertices.end(), more.vertices.begin(), more.vertices.end());
    for (int i : more.triangles)
        into.triangles.push_back(base + i);
    into.blocked.insert(into.blocked.end(), more.blocked.begin(), more.blocked.end());
    into.solids.insert(into.solids.end(), more.solids.begin(), more.solids.end());
}

// Picks the objects whose modifier names an own mesh, the ones `gatherNavGeometry` leaves out,
// with all below them, when `withOwnMeshParts` is false.
std::vector<GameObject*> ownMeshParts(const std::vector<GameObject*>& objects) {
    std::vector<GameObject*> out;
    for (GameObject* obj : objects)
        if (obj && !obj->isBeingDestroyed())
            if (const auto* m = obj->getComponent<NavMeshModifier>(); m && !m->ownMesh.empty())
                out.push_back(obj);
    return out;
}

bool hasNavAgents(const std::vector<GameObject*>& objects) {
    for (const GameObject* obj : objects)
        if (obj && obj->getComponent<NavMeshAgent>()) return true;
    return false;
}

// Loads the scene with a temporary system listening, and fills `outInfo` from the callback that
// receives the built objects. The load really happens in `runtime`, so its effects there remain
// after the call.
bool gatherSceneGeometry(Runtime& runtime, const std::string& scene, SceneNavInfo& outInfo) {
    struct Capture final : System {
        SceneNavInfo* info = nullptr;
        bool built = false;
        void sceneBuilt(const std::string&, const std::vector<GameObject*>& objects) override {
            info->geometry = gatherNavGeometry(objects);
            info->hasAgents = hasNavAgents(objects);
            info->ownMeshParts = ownMeshParts(objects);
            built = true;
        }
    } capture;
    // Has to be set before the load starts, since `sceneBuilt` writes through this pointer.
    capture.info = &outInfo;
    runtime.addSystem(&capture);
    // `built` is read after the load has run; a load that succeeds without reaching the callback
    // counts as a failure, because `outInfo` was not filled.
    const bool ok = runtime.loadSceneNow(scene) && capture.built;
    // `capture` lives on the stack, so it is taken out on failure as well; otherwise the runtime
    // would keep a dangling pointer.
    runtime.removeSystem(&capture);
    return ok;
}

// The order of the settings and lists below is part of the hash: moving, adding or dropping an
// entry changes the result for the same input and stops it matching hashes stored earlier.
std::uint64_t hashNavGeometry(const NavGeometry& g, const NavBakeSettings& s) {
    Fnv f;
    const float settings[] = {s.cellSize,
                              s.cellHeight,
                              s.agentRadius,
                              s.agentHeight,
                              s.agentClimb,
                              s.agentMaxSlope,
                              static_cast<float>(s.tileSize),
                              s.regionMinSize,
                              s.regionMergeSize,
                              s.edgeMaxLength,
                              s.edgeMaxError,
                              s.detailSampleDistance,
                              s.detailSampleMaxError};
    for (float v : settings)
        f.mm(v);
    // Each list is preceded by its length, which keeps an element at the end of one list from
    // passing for the start of the next.
    f.i64(static_cast<std::int64_t>(g.vertices.size()));
    for (Vec3 v : g.vertices)
        f.point(v);
    f.i64(static_cast<std::int64_t>(g.triangles.size()));
    for (int i : g.triangles)
        f.i64(i);
    f.i64(static_cast<std::int64_t>(g.blocked.size()));
    for (const NavArea& a : g.blocked)
        f.area(a);
    f.i64(static_cast<std::int64_t>(g.solids.size()));
    for (const NavArea& a : g.solids)
        f.area(a);
    // 0 means "no hash" to the loader.
    return f.h ? f.h : 1;
}

} // namespace qs
