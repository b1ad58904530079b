/*
 * Holds four small movement and animation behaviours. Two of them look up the object tagged
 * "target" once at start and move toward it through the shared `approach`; one of these runs only
 * after the mission's `FirstFire` flag is set and walks by delayed calls before that. The other
 * two use a delayed call of their own, one to begin spinning and one to clear an animation flag
 * after an obstacle was seen. Animator and target references may be empty and are checked at each
 * use.
 */
#include "characters/SmallMotion.h"

#include "mission/GamePlay.h"

#include "anim/Animator.h"
#include "physics/PhysicsWorld.h"

#include "core/Log.h"
#include "core/Runtime.h"

namespace {

// No mission counts as no first fire, so the runner then stays on its walking branch.
bool firstFire() {
    const GamePlay* mission = GamePlay::instance.get();
    return mission && mission->FirstFire;
}

qs::Ref<qs::Transform> taggedTarget(qs::Runtime& rt) {
    qs::GameObject* obj = rt.findWithTag("target");
    if (!obj) qs::log::warning("no object tagged \"target\" to head for");
    return obj ? &obj->transform() : nullptr;
}

/// Moves toward the target by at most `step`, then turns to face it (a target reached keeps the heading).
void approach(qs::Transform& self, const qs::Transform& target, float step, bool lookFirst) {
    if (lookFirst) self.lookAt(target.position());
    // `moveTowards` stops at the target, so a long frame cannot overshoot it.
    self.setPosition(qs::moveTowards(self.position(), target.position(), step));
    if (!lookFirst) self.lookAt(target.position());
}

} // namespace

// idletorun ------------------------------------------------------------------------------------------------

void idletorun::start() {
    target = taggedTarget(gameObject().runtime());
    animator_ = gameObject().getComponent<qs::Animator>();
}

void idletorun::update() {
    qs::Runtime& rt = gameObject().runtime();
    // Each unfrozen frame queues one `walk` call 15 seconds ahead, so the runner stands at first,
    // and then about one walk step falls due per frame.
    if (!firstFire()) {
        // Frozen frames (the briefing, the pause panel) schedule nothing: their walk steps would all fall
        // due in the same later frame and carry the runner off in one jump.
        if (rt.time().deltaTime > 0) invoke("walk", 15);
        return;
    }
    if (qs::Animator* a = animator_.get()) {
        a->setBool("Iswalk", false);
        a->setBool("IsRun", true);
    }
    if (const qs::Transform* goal = target.get())
        approach(transform(), *goal, speed * rt.time().deltaTime, false);
}

void idletorun::walk() {
    if (qs::Animator* a = animator_.get()) a->setBool("Iswalk", true);
    if (const qs::Transform* goal = target.get())
        approach(transform(), *goal, walkspeed * gameObject().runtime().time().deltaTime, false);
}

void idletorun::describe(qs::TypeBuilder<idletorun>& t) {
    t.field("target", &idletorun::target)
        .field("speed", &idletorun::speed)
        .field("walkspeed", &idletorun::walkspeed)
        .operation("walk", &idletorun::walk);
}

// movertoward ----------------------------------------------------------------------------------------------

void movertoward::start() {
    target = taggedTarget(gameObject().runtime());
}

void movertoward::update() {
    if (const qs::Transform* goal = target.get())
        approach(transform(), *goal, speed * gameObject().runtime().time().deltaTime, true);
}

void movertoward::describe(qs::TypeBuilder<movertoward>& t) {
    t.field("target", &movertoward::target).field("speed", &movertoward::speed);
}

// rotate ---------------------------------------------------------------------------------------------------

void rotate::onEnable() {
    // `StartRotate` is not cleared when the object is switched off, so a later enabling resumes
    // the spin without the one-second delay.
    invoke("rotatestart", 1);
}

void rotate::update() {
    // `speed` is the turn about z per frame, not per second.
    if (StartRotate) transform().rotate({0, 0, speed});
}

void rotate::rotatestart() {
    StartRotate = true;
}

void rotate::describe(qs::TypeBuilder<rotate>& t) {
    t.field("speed", &rotate::speed)
        .field("StartRotate", &rotate::StartRotate)
        .operation("rotatestart", &rotate::rotatestart);
}

// AnimController -------------------------------------------------------------------------------------------

void AnimController::update() {
    const qs::Transform* eye = seePoint.get();
    qs::PhysicsWorld* world = qs::PhysicsWorld::of(gameObject().runtime());
    if (!eye || !world) return;
    qs::RaycastHit hit;
    // The ray starts at `seePoint` but runs along this object's own forward axis, for at most 5
    // units.
    if (!world->raycast(eye->position(), transform().forward(), hit, 5, mask)) {
        // Forgetting the obstacle lets a second meeting with the same one be logged again.
        lastLogged_.reset();
        return;
    }
    // One log line per obstacle met, not one per frame of the meeting.
    qs::GameObject* struck = hit.gameObject();
    if (lastLogged_.get() != struck) qs::log::info(struck->name());
    lastLogged_ = struck;
    if (qs::Animator* a = animator.get()) a->setBool("hardleDetect", true);
    // Each frame with a hit schedules its own clearing 5 seconds later; a later hit sets the flag
    // again.
    invoke("AnimSetBool", 5);
}

void AnimController::AnimSetBool() {
    if (qs::Animator* a = animator.get()) a->setBool("hardleDetect", false);
}

void AnimController::describe(qs::TypeBuilder<AnimController>& t) {
    t.field("animator", &AnimController::animator)
        .field("seePoint", &AnimController::seePoint)
        .field("mask", &AnimController::mask)
        .operation("AnimSetBool", &AnimController::AnimSetBool);
}
