#pragma once
// Colliders: the shapes that raycasts hit, that trigger volumes report, and that rigid bodies and character
// controllers collide with. A collider joins its runtime's physics world when it starts running and leaves
// it when it stops; its pose follows its object's transform (position, rotation, lossy scale, plus `center`
// in local space).

#include "core/Component.h"
#include "core/Math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class btCollisionObject;
class btCollisionShape;
class btCompoundShape;
class btTriangleIndexVertexArray;

namespace qs {

class PhysicsWorld;
class Rigidbody;
class ColliderGroup;

/// An axis-aligned box in world space.
struct Bounds {
    Vec3 center;
    Vec3 extents; ///< half the size along each axis

    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2; }
    bool contains(Vec3 p) const;
    bool intersects(const Bounds& o) const;
};

/// Setters of shape fields apply at once; writing fields in other ways (scene files, the registry) applies
/// at the next sync.
class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    /// A trigger volume reports overlaps and is not solid.
    void setIsTrigger(bool trigger) {
        isTrigger_ = trigger;
        syncTransform();
    }
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c) {
        center_ = c;
        syncTransform();
    }

    /// The world-space box around the collider; an empty box at the collider's centre while it is not in a
    /// physics world (switched off, or no world for its runtime).
    Bounds bounds();
    /// True while the collider is part of a physics world.
    bool inWorld() const { return world_ != nullptr; }
    PhysicsWorld* world() const { return world_; }
    /// The rigid body simulating this collider (on its object or a parent), while it is simulated.
    Rigidbody* attachedRigidbody() const { return simulatedBy_; }
    /// The collider group this collider stands in, while it does.
    ColliderGroup* group() const { return group_; }
    /// Its child in its group's compound shape, or -1.
    int groupIndex() const { return groupIndex_; }
    /// Brings the physics copy (pose, shape, layer, trigger flag) of this collider in line with its transform
    /// now (the world does this for every collider before each step).
    void syncTransform();

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    Collider* asCollider() final { return this; }

    static void describe(TypeBuilder<Collider>& t);

protected:
    /// The collider's shape at this lossy scale (absolute values); nullptr if the fields make no shape.
    virtual std::unique_ptr<btCollisionShape> makeShape(Vec3 scale) = 0;
    /// The values of the fields that shape it; a change rebuilds the shape at the next sync.
    virtual std::array<float, 4> shapeParams() const = 0;
    /// Character controllers stay upright whatever their object's rotation.
    virtual bool followsRotation() const { return true; }
    /// The world-space centre of the shape: position + rotation × (scale ⊙ center).
    Vec3 worldCenter() const;

private:
    friend class PhysicsWorld;
    friend class Rigidbody;
    friend class CharacterController;

    bool isTrigger_ = false;
    Vec3 center_{};

    // Physics state, owned while the collider is in a world.
    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btCollisionObject> object_;
    std::unique_ptr<btCollisionShape> shape_;
    std::size_t worldIndex_ = 0;
    Vec3 syncedOrigin_{};
    Quat syncedRotation_{};
    Vec3 syncedScale_{1, 1, 1};
    Vec3 syncedCenter_{};
    std::array<float, 4> syncedParams_{};
    int syncedLayer_ = -1;
    bool syncedTrigger_ = false;
    const Transform* syncedParent_ = nullptr; // a new parent may mean another group
    ColliderGroup* group_ = nullptr;
    int groupIndex_ = -1; // the child of the group's compound shape
    bool layerWarned_ = false;
    std::uint64_t serial_ = 0;
    std::uint64_t moveStamp_ = 0; // world step of the last change of the physics pose (any cause)
    bool movedEver_ = false;      // kept across joins: a collider that moved once counts as one that moves
    bool settled_ = false;        // synced by a step since it joined
    std::uint64_t checkedInSync_ = 0; // the full sync that synced every field already (it moved)
    bool poseBehind_ = false;         // a group member whose object lags its compound child's pose
    Rigidbody* simulatedBy_ = nullptr;
};

/// Marks an object whose colliders (on it and on the objects below it, down to another group) stand as one
/// in the world's pair search: a character whose body parts move with its bones. Rays, sweeps, simulated
/// bodies and trigger volumes that reach the group's box test its colliders one by one and report the one
/// they meet, as if each stood alone. Triggers, character controllers, mesh colliders and the colliders a
/// rigid body simulates stay on their own.
class ColliderGroup final : public Component {
public:
    ColliderGroup();
    ~ColliderGroup() override;
    /// The colliders standing in the group now.
    const std::vector<Collider*>& members() const { return members_; }
    bool inWorld() const { return world_ != nullptr; }
    /// The character's body for moves, or nullptr: a character controller running on the group's own object
    /// (standing on its own), else a solid capsule collider on that object (a member). Character controllers
    /// that move meet only this capsule of another character, not its hit boxes.
    const Collider* body() const { return body_; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void describe(TypeBuilder<ColliderGroup>& t);

private:
    friend class PhysicsWorld;

    // Physics state, made when the group joins a world: one object in Bullet's broadphase, its compound
    // shape holding the members' shapes at their world poses (the object itself stays at the origin).
    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btCollisionObject> object_;
    std::unique_ptr<btCompoundShape> compound_;
    std::vector<Collider*> members_; // in the order of the compound's children
    std::size_t worldIndex_ = 0;
    bool dirty_ = false; // a member moved: the box is redone at the next sync
    const Collider* body_ = nullptr;
};

/// A box of `size` around `center`, turned with the object.
class BoxCollider final : public Collider {
public:
    Vec3 size() const { return size_; }
    void setSize(Vec3 s) {
        size_ = s;
        syncTransform();
    }
    static void describe(TypeBuilder<BoxCollider>& t);

protected:
    std::unique_ptr<btCollisionShape> makeShape(Vec3 scale) override;
    std::array<float, 4> shapeParams() const override { return {size_.x, size_.y, size_.z, 0}; }

private:
    Vec3 size_{1, 1, 1};
};

/// A sphere; its radius scales with the largest axis of the object's scale.
class SphereCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float r) {
        radius_ = r;
        syncTransform();
    }
    static void describe(TypeBuilder<SphereCollider>& t);

protected:
    std::unique_ptr<btCollisionShape> makeShape(Vec3 scale) override;
    std::array<float, 4> shapeParams() const override { return {radius_, 0, 0, 0}; }

private:
    float radius_ = 0.5f;
};

/// The axis of a capsule in its object's local space.
enum class CapsuleAxis { X = 0, Y = 1, Z = 2 };

/// A capsule: `height` is end to end, caps included (a height below twice the radius makes a sphere).
class CapsuleCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float r) {
        radius_ = r;
        syncTransform();
    }
    float height() const { return height_; }
    void setHeight(float h) {
        height_ = h;
        syncTransform();
    }
    CapsuleAxis direction() const { return direction_; }
    void setDirection(CapsuleAxis a) {
        direction_ = a;
        syncTransform();
    }
    static void describe(TypeBuilder<CapsuleCollider>& t);

protected:
    std::unique_ptr<btCollisionShape> makeShape(Vec3 scale) override;
    std::array<float, 4> shapeParams() const override {
        return {radius_, height_, static_cast<float>(direction_), 0};
    }

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    CapsuleAxis direction_ = CapsuleAxis::Y;
};

/// A static triangle mesh (level geometry). Rigid bodies do not simulate mesh colliders; raycasts hit both
/// faces of each triangle.
class MeshCollider final : public Collider {
public:
    MeshCollider();
    ~MeshCollider() override;
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    /// Replaces the mesh: three indices per triangle into `vertices`.
    void setMesh(std::vector<Vec3> vertices, std::vector<int> indices);
    static void describe(TypeBuilder<MeshCollider>& t);

protected:
    std::unique_ptr<btCollisionShape> makeShape(Vec3 scale) override;
    std::array<float, 4> shapeParams() const override {
        return {static_cast<float>(vertices_.size()), static_cast<float>(indices_.size()),
                static_cast<float>(version_), 0};
    }

private:
    std::vector<Vec3> vertices_;
    std::vector<int> indices_;
    int version_ = 0;
    // Bullet reads the triangles from these copies for as long as the shape lives.
    std::vector<float> meshVertices_;
    std::vector<int> meshIndices_;
    std::unique_ptr<btTriangleIndexVertexArray> meshData_;
};

} // namespace qs
