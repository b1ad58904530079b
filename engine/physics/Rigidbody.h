#pragma once
// A rigid body: while it is dynamic (not kinematic) the physics world simulates its object, using the
// colliders on the object and its children as one shape, and writes the result back to the transform after
// each step. A kinematic body is moved by its transform only. Switching a kinematic body to dynamic with
// gravity makes it fall from where it stands.

#include "core/Component.h"
#include "core/Math.h"

#include <memory>
#include <vector>

class btRigidBody;
class btCompoundShape;

namespace qs {

class Collider;
class PhysicsWorld;

class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    /// Mass in kilograms; values below 0.0001 are raised to it.
    void setMass(float mass) { mass_ = mass; }
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    bool isKinematic() const { return isKinematic_; }
    /// A kinematic body follows its transform; a dynamic one is simulated from the next physics step on.
    void setIsKinematic(bool on);

    /// Linear velocity in units per second (zero while kinematic).
    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;
    /// Adds a force (newtons) for the next step.
    void addForce(Vec3 force);
    /// Adds an instant change of momentum.
    void addImpulse(Vec3 impulse);
    /// True while the world simulates this body (dynamic, running and in a world).
    bool isSimulated() const { return body_ != nullptr; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void describe(TypeBuilder<Rigidbody>& t);

private:
    friend class PhysicsWorld;

    float mass_ = 1.0f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    Vec3 velocity_{}; // kept for the next time the body is built
    Vec3 angularVelocity_{};

    PhysicsWorld* world_ = nullptr;
    std::size_t worldIndex_ = 0;
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    std::vector<Collider*> members_;
    bool dirty_ = true; // the simulated body must be (re)built at the next step
    bool appliedKinematic_ = false;
    bool appliedGravity_ = true;
    float appliedMass_ = 1.0f;
    Vec3 writtenPosition_{};
    Quat writtenRotation_{};
};

} // namespace qs
