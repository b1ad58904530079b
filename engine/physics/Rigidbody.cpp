/*
 * Stores a body's settings and starting velocity, and passes calls on to Bullet while body_
 * exists. Enabling joins the runtime's physics world, if there is one; disabling, destroying or
 * deleting leaves it. The gravity and kinematic setters only store flags, so body_ can briefly lag
 * behind them.
 */
#include "physics/Rigidbody.h"

#include "core/GameObject.h"
#include "physics/BulletBridge.h"
#include "physics/PhysicsWorld.h"

namespace qs {

using bridge::bt;

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (world_) world_->removeRigidbody(*this);
}

void Rigidbody::onEnable() {
    if (PhysicsWorld* w = PhysicsWorld::of(gameObject().runtime())) w->addRigidbody(*this);
}

void Rigidbody::onDisable() {
    if (world_) world_->removeRigidbody(*this);
}

void Rigidbody::onDestroy() {
    if (world_) world_->removeRigidbody(*this);
}

void Rigidbody::setUseGravity(bool on) {
    // The world applies the change at its next sync (it compares with what it applied).
    useGravity_ = on;
}

void Rigidbody::setIsKinematic(bool on) {
    isKinematic_ = on;
}

// A live body answers even if isKinematic_ was just set, since that setter leaves body_ alone.
Vec3 Rigidbody::velocity() const {
    if (body_) return bridge::toVec3(body_->getLinearVelocity());
    return isKinematic_ ? Vec3{} : velocity_;
}

void Rigidbody::setVelocity(Vec3 v) {
    velocity_ = v;
    if (body_) {
        body_->setLinearVelocity(bt(v));
        // Bullet does not move sleeping bodies, so a resting one must be woken.
        body_->activate(true);
    }
}

Vec3 Rigidbody::angularVelocity() const {
    if (body_) return bridge::toVec3(body_->getAngularVelocity());
    return isKinematic_ ? Vec3{} : angularVelocity_;
}

void Rigidbody::addForce(Vec3 force) {
    // Without a body the force is dropped, not saved.
    if (!body_) return;
    body_->applyCentralForce(bt(force));
    body_->activate(true);
}

// With no body and mass 2, an impulse of 10 adds 5 to velocity_; the mass floor prevents division
// by zero.
void Rigidbody::addImpulse(Vec3 impulse) {
    if (!body_) {
        // Not simulated yet (switched to dynamic this frame): the impulse becomes the starting velocity.
        if (!isKinematic_) velocity_ += impulse / std::max(mass_, 1e-4f);
        return;
    }
    body_->applyCentralImpulse(bt(impulse));
    body_->activate(true);
}

void Rigidbody::describe(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass_)
        .field("useGravity", &Rigidbody::useGravity_)
        .field("isKinematic", &Rigidbody::isKinematic_);
}

} // namespace qs
