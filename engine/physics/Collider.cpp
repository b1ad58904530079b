/*
 * Connects collider components to the Bullet world and builds their shapes. Enabling a collider or
 * group looks up its runtime's physics world and joins it; disabling, destroying and destruction
 * each leave that world if it is still joined. While joined, field setters and `bounds()` go
 * through the world's `syncCollider`, so physics state follows the transform and fields. The
 * `makeShape` overrides turn fields and lossy scale into Bullet shapes, and the mesh version
 * returns null when its data makes none.
 */
#include "physics/Collider.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "physics/BulletBridge.h"
#include "physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>

namespace qs {

using bridge::bt;

namespace {
// Counting starts at 1, so no constructed collider carries 0, the default of `serial_`.
std::uint64_t g_nextSerial = 1;
// Shapes thinner than this are raised to it: Bullet's convex algorithms degrade on zero-size shapes.
constexpr float kMinDimension = 1e-4f;

float maxAbs(float a, float b) {
    return std::max(std::fabs(a), std::fabs(b));
}
} // namespace

// Points on a face count as inside, so a box with zero extents still contains its own centre.
bool Bounds::contains(Vec3 p) const {
    Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// The boxes must overlap on all three axes, and touching is enough: with extents of 1, centres at
// x = 0 and x = 2 meet at x = 1.
bool Bounds::intersects(const Bounds& o) const {
    Vec3 a = min(), b = max(), c = o.min(), d = o.max();
    return a.x <= d.x && b.x >= c.x && a.y <= d.y && b.y >= c.y && a.z <= d.z && b.z >= c.z;
}

// [SECTION] collider ---------------------------------------------------------------------------------------

Collider::Collider() : serial_(g_nextSerial++) {}

// The derived part is already gone here, so removal must not reach `makeShape` or `shapeParams`,
// which are pure virtual at this level.
Collider::~Collider() {
    // The runtime removes objects without calls when it goes; leave the world here then.
    if (world_) world_->removeCollider(*this);
}

// Without a physics world for the runtime the collider stays unjoined, and the `world_` checks
// elsewhere turn later calls into no-ops.
void Collider::onEnable() {
    if (PhysicsWorld* w = PhysicsWorld::of(gameObject().runtime())) w->addCollider(*this);
}

void Collider::onDisable() {
    if (world_) world_->removeCollider(*this);
}

void Collider::onDestroy() {
    if (world_) world_->removeCollider(*this);
}

Vec3 Collider::worldCenter() const {
    const Transform& t = transform();
    // Most colliders sit on their object's origin (hit boxes on bones): no offset to scale and turn.
    if (center_ == Vec3{}) return t.position();
    // Scale comes before rotation because it acts along the object's local axes. Scale (2, 1, 1)
    // with center (1, 0, 0) gives 2 units along local x; a collider that ignores rotation keeps
    // that offset along world x.
    Vec3 offset = scale(t.lossyScale(), center_);
    return t.position() + (followsRotation() ? t.rotation() * offset : offset);
}

Bounds Collider::bounds() {
    if (!world_ || !object_ || !shape_) return {worldCenter(), {}};
    // Sync first, or the box would describe the pose and shape from before the latest transform or
    // field change.
    world_->syncCollider(*this);
    btVector3 lo, hi;
    shape_->getAabb(world_->posed(*this).getWorldTransform(), lo, hi);
    return {bridge::toVec3((lo + hi) * 0.5f), bridge::toVec3((hi - lo) * 0.5f)};
}

void Collider::syncTransform() {
    if (world_) world_->syncCollider(*this);
}

void Collider::describe(TypeBuilder<Collider>& t) {
    t.field("isTrigger", &Collider::isTrigger_).field("center", &Collider::center_);
}

// [SECTION] collider group --------------------------------------------------------------------------------

ColliderGroup::ColliderGroup() = default;

ColliderGroup::~ColliderGroup() {
    if (world_) world_->removeGroup(*this);
}

void ColliderGroup::onEnable() {
    if (PhysicsWorld* w = PhysicsWorld::of(gameObject().runtime())) w->addGroup(*this);
}

void ColliderGroup::onDisable() {
    if (world_) world_->removeGroup(*this);
}

void ColliderGroup::onDestroy() {
    if (world_) world_->removeGroup(*this);
}

void ColliderGroup::describe(TypeBuilder<ColliderGroup>&) {}

// [SECTION] shapes -----------------------------------------------------------------------------------------

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(Vec3 s) {
    // Bullet takes half extents, and absolute values keep mirrored scales valid: size 2 at scale
    // -3 gives 3.
    btVector3 half(std::max(std::fabs(size_.x * s.x) * 0.5f, kMinDimension),
                   std::max(std::fabs(size_.y * s.y) * 0.5f, kMinDimension),
                   std::max(std::fabs(size_.z * s.z) * 0.5f, kMinDimension));
    // Bullet keeps the margin inside the box and thins it for thin boxes, so the box keeps its size.
    return std::make_unique<btBoxShape>(half);
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
    t.base<Collider>().field("size", &BoxCollider::size_);
}

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(Vec3 s) {
    // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, -3, 2) becomes
    // 1.5.
    float k = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return std::make_unique<btSphereShape>(std::max(std::fabs(radius_) * k, kMinDimension));
}

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
    t.base<Collider>().field("radius", &SphereCollider::radius_);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(Vec3 s) {
    // The scale along the capsule's axis stretches its height, while the larger of the other two
    // scales its radius, keeping the cross-section round.
    float axisScale, sideScale;
    switch (direction_) {
    case CapsuleAxis::X:
        axisScale = std::fabs(s.x), sideScale = maxAbs(s.y, s.z);
        break;
    case CapsuleAxis::Z:
        axisScale = std::fabs(s.z), sideScale = maxAbs(s.x, s.y);
        break;
    default:
        axisScale = std::fabs(s.y), sideScale = maxAbs(s.x, s.z);
        break;
    }
    // Radius 0.5 and height 2 at scale (1, 2, 1) along Y give r = 0.5 and a straight part of 4 - 1
    // = 3. Height 0.5 at unit scale would give -0.5, which clamps to 0 and leaves a sphere.
    float r = std::max(std::fabs(radius_) * sideScale, kMinDimension);
    // Bullet's height is the straight part between the caps.
    float straight = std::max(std::fabs(height_) * axisScale - 2 * r, 0.0f);
    switch (direction_) {
    case CapsuleAxis::X:
        return std::make_unique<btCapsuleShapeX>(r, straight);
    case CapsuleAxis::Z:
        return std::make_unique<btCapsuleShapeZ>(r, straight);
    default:
        return std::make_unique<btCapsuleShape>(r, straight);
    }
}

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
    t.base<Collider>()
        .field("radius", &CapsuleCollider::radius_)
        .field("height", &CapsuleCollider::height_)
        .field("direction", &CapsuleCollider::direction_);
}

MeshCollider::MeshCollider() = default;
// Defined here because the header only forward-declares the Bullet type that `meshData_` owns, and
// `unique_ptr` needs the complete type to delete it.
MeshCollider::~MeshCollider() = default;

void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    // The version is part of `shapeParams`, so a new mesh with the same vertex and index counts
    // still registers as a change. It must rise before the sync that compares them.
    ++version_;
    syncTransform();
}

std::unique_ptr<btCollisionShape> MeshCollider::makeShape(Vec3 s) {
    const std::string& owner = gameObject().name();
    // Only a wholly empty mesh is silent; vertices without indices, or indices without vertices,
    // fail a check below and are logged.
    if (indices_.empty() && vertices_.empty()) return nullptr; // no mesh yet
    if (indices_.empty() || indices_.size() % 3 != 0) {
        log::error("mesh collider of '" + owner + "': " + std::to_string(indices_.size()) +
                   " indices do not make whole triangles; it collides with nothing");
        return nullptr;
    }
    const int vertexCount = static_cast<int>(vertices_.size());
    for (int i : indices_) {
        if (i < 0 || i >= vertexCount) {
            log::error("mesh collider of '" + owner + "': index " + std::to_string(i) +
                       " is not one of its " + std::to_string(vertexCount) +
                       " vertices; it collides with nothing");
            return nullptr;
        }
    }
    // One NaN or infinite coordinate would spoil the bounds the triangle tree is built from, so
    // the whole mesh is refused.
    for (Vec3 v : vertices_) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            log::error("mesh collider of '" + owner +
                       "' has a vertex that is not a number; it collides with "
                       "nothing");
            return nullptr;
        }
    }
    // The world frees the old shape before asking for a new one, so the old arrays can go now.
    meshData_.reset();
    meshVertices_.clear();
    for (Vec3 v : vertices_) {
        meshVertices_.push_back(v.x);
        meshVertices_.push_back(v.y);
        meshVertices_.push_back(v.z);
    }
    meshIndices_ = indices_;
    // Bullet keeps these raw pointers and copies nothing, so both arrays must be filled before
    // this and stay unresized while the shape lives. Six indices make 2 triangles, each a stride
    // of three ints.
    meshData_ = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(meshIndices_.size() / 3), meshIndices_.data(), static_cast<int>(3 * sizeof(int)),
        vertexCount, meshVertices_.data(), static_cast<int>(3 * sizeof(float)));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(meshData_.get(), true);
    btVector3 scaling(std::max(std::fabs(s.x), kMinDimension), std::max(std::fabs(s.y), kMinDimension),
                      std::max(std::fabs(s.z), kMinDimension));
    // The vertices stay in local units and the shape carries the scale. Changing that scale
    // rebuilds the tree, so unit scale skips the call and keeps the one just built.
    if (scaling != btVector3(1, 1, 1)) shape->setLocalScaling(scaling);
    return shape;
}

void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
    t.base<Collider>().field("vertices", &MeshCollider::vertices_).field("indices", &MeshCollider::indices_);
}

} // namespace qs
