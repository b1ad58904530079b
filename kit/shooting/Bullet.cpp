/*
 * Carries a fired bullet through the air and settles what it hits. After launch sets the starting
 * state, update passes each frame's time to advance, which either commits the new position or
 * hands a raycast hit to strike. There the enabled receivers run first, and the result goes into a
 * static record that outlives the bullet. A static count of bullets in flight rises in launch and
 * falls in onDestroy.
 */
#include "shooting/Bullet.h"

#include "shooting/HitReceiver.h"
#include "shooting/Surface.h"

#include "audio/SoundScape.h"

#include "graphics/Graphics.h"

#include "physics/Collider.h"
#include "physics/PhysicsWorld.h"

#include "core/GameObject.h"
#include "core/Runtime.h"

#include <algorithm>

namespace qs::kit {

void Bullet::launch(Vec3 origin, Vec3 velocity) {
    origin_ = origin;
    flight_ = {origin, velocity, gameObject().runtime().time().time};
    // Launching the same bullet twice counts it once, to match the single decrement in onDestroy.
    if (!launched_) ++inFlight_;
    launched_ = true;
    transform().setPosition(origin);
    if (velocity.sqrLength() > 0) transform().setRotation(Quat::lookRotation(velocity));
    fitTrail();
}

void Bullet::fitTrail() {
    const float flown = distance(origin_, flight_.position);
    if (GameObject* l = looks.get(); l && l->activeSelf() != (flown >= looksFrom))
        l->setActive(flown >= looksFrom);
    Transform* t = trail.get();
    if (!t) return;
    const float length = std::min(trailLength, flown);
    const Vec3 s = t->localScale();
    // With trailLength 10 and 4 m flown, length is 4 and the centre sits at -2, so a unit-long
    // child reaches from the bullet back to the muzzle. The 1e-3 floor keeps the scale above zero
    // at launch.
    t->setLocalScale({s.x, s.y, std::max(length, 1e-3f)});
    t->setLocalPosition({0, 0, -0.5f * length});
}

Vec3 Bullet::forward() const {
    return flight_.velocity.sqrLength() > 0 ? flight_.velocity.normalized() : transform().forward();
}

void Bullet::update() {
    if (!launched_ || landed_) return;
    advance(gameObject().runtime().time().deltaTime);
}

bool Bullet::advance(float dt) {
    if (!launched_ || landed_ || dt <= 0) return false;
    Runtime& rt = gameObject().runtime();
    age_ += dt;
    // The flight's own clock follows the frames, so the wind it meets is the wind of the moment.
    const Vec3 from = flight_.position;
    // Stepped on a copy: if the sweep hits, flight_ still holds the state before this step, and
    // that is what velocity() and forward() give the receivers.
    ballistics::Flight next = flight_;
    ballistics::advance(next, projectile(), dt);
    const Vec3 to = next.position;
    const Vec3 seg = to - from;
    const float length = seg.length();
    RaycastHit hit;
    PhysicsWorld* world = PhysicsWorld::of(rt);
    if (length > 0 && world && world->raycast(from, seg, hit, length, layerMask, QueryTriggers::Ignore)) {
        transform().setPosition(hit.point);
        strike(hit);
        return true;
    }
    flight_ = next;
    transform().setPosition(to);
    if (next.velocity.sqrLength() > 0) transform().setRotation(Quat::lookRotation(next.velocity));
    fitTrail();
    // Running out of time also sets landed_, which ends the loop in BulletCamera::skip, but it
    // leaves lastStrike_ alone and returns false.
    if (age_ >= lifeTime) {
        landed_ = true;
        rt.destroy(&gameObject());
    }
    return false;
}

// A kill sticks: when several receivers report, a later call with false cannot lower Kill to Hit.
void Bullet::markHit(bool killed) {
    if (killed)
        outcome_ = ShotOutcome::Kill;
    else if (outcome_ == ShotOutcome::Miss)
        outcome_ = ShotOutcome::Hit;
}

void Bullet::strike(const RaycastHit& hit) {
    landed_ = true;
    GameObject& struck = hit.collider->gameObject();
    // Receivers may remove objects; they go at the end of the frame, so the list stays valid.
    bool received = false;
    for (HitReceiver* receiver : struck.getComponents<HitReceiver>())
        if (receiver->enabled()) {
            receiver->OnHit(hit, *this);
            received = true;
        }
    const std::string surface = received ? std::string("flesh") : surfaceOf(struck);
    // Ground, walls and whatever else has no receiver of its own show and sound by what they are made of.
    if (!received) {
        VisualEffects::spawn(impactEffect(surface), hit.point, hit.normal);
        SoundScape::of(gameObject().runtime()).play(impactSound(surface), hit.point, 1, 4);
    }
    // Written after the receivers have run, because their markHit calls decide outcome_.
    lastStrike_ = {Ref<GameObject>(&struck), hit.point, outcome_, lastStrike_.serial + 1, surface};
    gameObject().runtime().destroy(&gameObject());
}

void Bullet::onDestroy() {
    // The destructor calls this too, so clearing launched_ keeps the count from dropping twice.
    if (launched_) --inFlight_;
    launched_ = false;
}

void Bullet::describe(TypeBuilder<Bullet>& t) {
    t.field("Damage", &Bullet::Damage)
        .field("HitForce", &Bullet::HitForce)
        .field("gravity", &Bullet::gravity)
        .field("muzzleVelocity", &Bullet::muzzleVelocity)
        .field("ballisticCoefficient", &Bullet::ballisticCoefficient)
        .field("lifeTime", &Bullet::lifeTime)
        .field("layerMask", &Bullet::layerMask)
        .field("looks", &Bullet::looks)
        .field("looksFrom", &Bullet::looksFrom)
        .field("trail", &Bullet::trail)
        .field("trailLength", &Bullet::trailLength);
}

} // namespace qs::kit
