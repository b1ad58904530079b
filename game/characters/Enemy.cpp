/*
 * Moves a wandering enemy that alternates between running to a random point and standing idle.
 * Each frame counts down to the next decision, tests the ground, turns toward the target, blends
 * the movement direction and applies one step. The ground result is taken before the step and
 * decides after it whether the fall speed grows. The target, the timer and the state last from one
 * decision to the next.
 */
#include "characters/Enemy.h"

#include "anim/Animation.h"
#include "physics/CharacterController.h"
#include "physics/PhysicsWorld.h"

#include "core/Random.h"
#include "core/Runtime.h"

#include <algorithm>

namespace {
// Multiplied by GravityMult and the frame time: with a GravityMult of 1 and a frame of 0.02 s,
// fallvelocity changes by -1.8.
constexpr float kGravity = -90.0f;
}

void Enemy::start() {
    if (!animation) animation = gameObject().getComponent<qs::Animation>();
    // Looked up on the enemy's own object each time it starts, replacing a linked controller,
    // whereas a linked animation is kept.
    characterController = gameObject().getComponent<qs::CharacterController>();
    if (qs::Animation* clips = animation.get()) clips->playQueued(IdlePose);
}

// Writes the enemy's own height into targetPosition, so the direction is level. At (0, 2, 0) with
// target (3, 0, 4), the target becomes (3, 2, 4) and the result is (0.6, 0, 0.8).
qs::Vec3 Enemy::towardTarget() {
    targetPosition.y = transform().position().y;
    return (targetPosition - transform().position()).normalized();
}

void Enemy::update() {
    const float dt = gameObject().runtime().time().deltaTime;
    if (timethink > 0) {
        timethink -= dt;
    } else {
        const float x = qs::random::range(-PatolDistance, PatolDistance);
        const float z = qs::random::range(-PatolDistance, PatolDistance);
        // A point in world space, with x and z each drawn around the origin rather than around the
        // enemy; the height is filled in by towardTarget.
        targetPosition = {x, 0, z};
        timethink = qs::random::range(AiDelayMin, AiDelayMax);
        state = qs::random::range(0, 2);
    }

    isGrounded = GroundChecking();

    // A destination right under the enemy gives no direction to look along: it keeps its heading.
    if (qs::Vec3 d = towardTarget(); d.sqrLength() > 0)
        transform().setRotation(qs::nlerp(transform().rotation(), qs::Quat::lookRotation(d), 5 * dt));

    qs::Animation* clips = animation.get();
    if (state == 0) {
        if (clips) clips->crossFade(RunPose, 0.3f);
        const qs::Vec3 d = towardTarget();
        // The share of the way to the new direction covered in this frame: with dt 0.02 and Slip 5
        // it is 0.1. The clamp to 1 stops a long frame from overshooting.
        const float k = std::clamp(dt * Slip, 0.0f, 1.0f);
        moveDirection = moveDirection + (d - moveDirection) * k;
    } else {
        if (clips) clips->crossFade(IdlePose, 0.3f);
        moveDirection = qs::Vec3::zero();
    }

    // Set after the blend, so the smoothing of the direction has no effect on the vertical speed.
    moveDirection.y = fallvelocity;
    const qs::Vec3 step{moveDirection.x * Speed * dt, fallvelocity * Speed * dt,
                        moveDirection.z * Speed * dt};
    if (qs::CharacterController* cc = characterController.get())
        cc->move(step);
    else
        transform().translate(step);

    // Added after the move, so the gain takes effect in the next frame's step.
    if (!isGrounded) fallvelocity += GravityMult * kGravity * dt;
}

bool Enemy::GroundChecking() {
    auto* collider = gameObject().getComponent<qs::Collider>();
    if (!collider) return false;
    if (qs::CharacterController* cc = characterController.get(); cc && cc->isGrounded()) return true;
    qs::PhysicsWorld* world = qs::PhysicsWorld::of(gameObject().runtime());
    if (!world) return false;
    const qs::Vec3 from = collider->bounds().center;
    // The ray starts at the centre of the collider, so DistanceToGround has to span from there to
    // the feet. With a centre 1 above the ground and a DistanceToGround of 1, the ray of 1.1
    // reaches 0.1 below the surface.
    const float length = DistanceToGround + 0.1f;
    // The character's own body parts are not ground.
    for (const qs::RaycastHit& hit : world->raycastAll(from, -qs::Vec3::up(), length)) {
        const qs::Transform& struck = hit.collider->transform();
        if (&struck != &transform() && !struck.isChildOf(transform())) return true;
    }
    return false;
}

void Enemy::describe(qs::TypeBuilder<Enemy>& t) {
    t.field("GravityMult", &Enemy::GravityMult)
        .field("Slip", &Enemy::Slip)
        .field("fallvelocity", &Enemy::fallvelocity)
        .field("moveDirection", &Enemy::moveDirection)
        .field("animation", &Enemy::animation)
        .field("Speed", &Enemy::Speed)
        .field("PatolDistance", &Enemy::PatolDistance)
        .field("AiDelayMax", &Enemy::AiDelayMax)
        .field("AiDelayMin", &Enemy::AiDelayMin)
        .field("targetPosition", &Enemy::targetPosition)
        .field("RunPose", &Enemy::RunPose)
        .field("IdlePose", &Enemy::IdlePose)
        .field("state", &Enemy::state)
        .field("timethink", &Enemy::timethink)
        .field("characterController", &Enemy::characterController)
        .field("DistanceToGround", &Enemy::DistanceToGround)
        .field("isGrounded", &Enemy::isGrounded);
}
