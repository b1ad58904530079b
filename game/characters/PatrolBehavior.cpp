/*
 * Drives two waypoint walkers, each a two-state machine: moving toward the current waypoint or
 * waiting out a random pause. While moving, a frame turns and steps the object, then tests the
 * distance left; close enough switches to waiting, and the end of the wait advances the index and
 * switches back. Both check `hasDestination()` before moving, so an empty route or a removed
 * waypoint means standing still. They differ in start state, arrival distance and what can happen
 * after the last waypoint.
 */
#include "characters/PatrolBehavior.h"

#include "state/Global.h"

#include "anim/Animator.h"
#include "audio/AudioSource.h"
#include "nav/NavMeshAgent.h"
#include "physics/Rigidbody.h"

#include "core/Random.h"
#include "core/Runtime.h"

namespace {

float frameTime(const qs::Component& c) {
    return c.gameObject().runtime().time().deltaTime;
}

/// Points the walker's forward axis along `d` (kept as it is for a zero direction) and steps it along its own
/// forward axis by `step` (backwards for a negative step).
void turnAndStep(qs::Transform& t, qs::Vec3 d, float step) {
    // Height counts in `d` too, so a waypoint above or below tilts the object and the step follows
    // the slope. A zero direction has no heading to build a rotation from.
    if (d.sqrLength() > 0) t.setRotation(qs::Quat::lookRotation(d));
    t.translate(t.forward() * step);
}

} // namespace

// PatrolBehavior ------------------------------------------------------------------------------------------

void PatrolBehavior::onEnable() {
    // The expired timer makes the first update end the wait at once, and the index -1 becomes 0
    // there, so the walk begins at the first waypoint without a pause.
    timeToWaitBeforeNextMove = -1;
    patrolBehaviorState = PatrolBehaviorState::WaitingForNextMove;
    patrolPointIndex = -1;
}

bool PatrolBehavior::hasDestination() const {
    // The range tests must precede the element access: the index is -1 after `onEnable` and 0 on
    // an empty list.
    return patrolPointIndex >= 0 && patrolPointIndex < static_cast<int>(walkPoints.size()) &&
           walkPoints[static_cast<std::size_t>(patrolPointIndex)];
}

qs::Vec3 PatrolBehavior::GetCurrentDestination() const {
    // Falling back to the walker's own position gives a zero direction instead of a read out of
    // range.
    if (!hasDestination()) return transform().position();
    return walkPoints[static_cast<std::size_t>(patrolPointIndex)]->position();
}

void PatrolBehavior::update() {
    if (patrolBehaviorState == PatrolBehaviorState::WaitingForNextMove)
        UpdateWaitingForNextMove();
    else
        UpdateMovingToNextPatrolPoint();
}

void PatrolBehavior::UpdateMovingToNextPatrolPoint() {
    // A route without this waypoint (an empty list, a removed waypoint) leaves the walker standing.
    if (!hasDestination()) return;
    // A running navigation agent walks the object (a civilian in flight): the patrol does not step it too.
    if (auto* agent = gameObject().getComponent<qs::NavMeshAgent>(); agent && agent->isActiveAndEnabled())
        return;
    qs::Transform& t = transform();
    // At speed 2.3 and a frame of 0.02 seconds the step is 0.046 units.
    turnAndStep(t, GetCurrentDestination() - t.position(), patrolWalkSpeed * frameTime(*this));
    // Measured after the step, so a waypoint reached in this frame starts its pause in the same
    // frame.
    if (qs::distance(t.position(), GetCurrentDestination()) < 1) {
        patrolBehaviorState = PatrolBehaviorState::WaitingForNextMove;
        timeToWaitBeforeNextMove = qs::random::range(delayAtPatrolPointMin, delayAtPatrolPointMax);
        PlayRandomIdleAnimation();
    }
}

void PatrolBehavior::UpdateWaitingForNextMove() {
    timeToWaitBeforeNextMove -= frameTime(*this);
    if (timeToWaitBeforeNextMove <= 0) {
        // Set before the choice because `ChooseNextDestination` may put the state back to waiting
        // when the route ends; in the other order that would be overwritten.
        patrolBehaviorState = PatrolBehaviorState::MovingToNextPatrolPoint;
        ChooseNextDestination();
    }
}

void PatrolBehavior::ChooseNextDestination() {
    ++patrolPointIndex;
    // With three waypoints, index 2 becomes 3 and wraps to 0. On an empty list the index wraps at
    // once and stays 0.
    if (patrolPointIndex >= static_cast<int>(walkPoints.size())) {
        patrolPointIndex = 0;
        if (stopOnLastPoint) {
            PlayRandomIdleAnimation();
            patrolBehaviorState = PatrolBehaviorState::WaitingForNextMove;
            // Switching the patrol on again goes through `onEnable`, which restarts the route from
            // its first waypoint.
            setEnabled(false);
        }
    }
}

void PatrolBehavior::PlayRandomIdleAnimation() {
    if (qs::Animator* a = animator.get()) a->setBool("IsRun", false);
}

void PatrolBehavior::describe(qs::TypeBuilder<PatrolBehavior>& t) {
    t.field("animator", &PatrolBehavior::animator)
        .field("walkPoints", &PatrolBehavior::walkPoints)
        .field("patrolWalkSpeed", &PatrolBehavior::patrolWalkSpeed)
        .field("patrolWalkAnimationList", &PatrolBehavior::patrolWalkAnimationList)
        .field("delayAtPatrolPointMin", &PatrolBehavior::delayAtPatrolPointMin)
        .field("delayAtPatrolPointMax", &PatrolBehavior::delayAtPatrolPointMax)
        .field("patrolBehaviorState", &PatrolBehavior::patrolBehaviorState)
        .field("patrolPointIndex", &PatrolBehavior::patrolPointIndex)
        .field("timeToWaitBeforeNextMove", &PatrolBehavior::timeToWaitBeforeNextMove)
        .field("isRunnign", &PatrolBehavior::isRunnign)
        .field("stopOnLastPoint", &PatrolBehavior::stopOnLastPoint)
        .operation("ChooseNextDestination", &PatrolBehavior::ChooseNextDestination)
        .operation("PlayRandomIdleAnimation", &PatrolBehavior::PlayRandomIdleAnimation);
}

// WalkHandle ----------------------------------------------------------------------------------------------

void WalkHandle::awake() {
    patrolBehaviorState = PatrolBehaviorState::MovingToNextPatrolPoint;
    patrolPointIndex = 0;
    timeToWaitBeforeNextMove = -1;
}

bool WalkHandle::hasDestination() const {
    return patrolPointIndex >= 0 && patrolPointIndex < static_cast<int>(patrolPoints.size()) &&
           patrolPoints[static_cast<std::size_t>(patrolPointIndex)];
}

qs::Vec3 WalkHandle::GetCurrentDestination() const {
    if (!hasDestination()) return transform().position();
    return patrolPoints[static_cast<std::size_t>(patrolPointIndex)]->position();
}

void WalkHandle::update() {
    if (enemy) {
        if (auto* body = gameObject().getComponent<qs::Rigidbody>()) {
            // Both settings are needed for the fall: a kinematic body ignores gravity.
            body->setUseGravity(true);
            body->setIsKinematic(false);
        }
        setEnabled(false);
    }
    if (patrolBehaviorState == PatrolBehaviorState::MovingToNextPatrolPoint) {
        // The action camera freezes the steps but not the pauses, which keep counting down.
        if (!Global::isActionCam) UpdateMovingToNextPatrolPoint();
    } else {
        UpdateWaitingForNextMove();
    }
}

void WalkHandle::UpdateMovingToNextPatrolPoint() {
    if (!hasDestination()) return;
    qs::Transform& t = transform();
    const qs::Vec3 d = GetCurrentDestination() - t.position();
    const float step = patrolWalkSpeed * frameTime(*this);
    // For a waypoint 10 units along +z, backing up faces -z and steps by -0.04 (speed 2, frame
    // 0.02 seconds), which moves the walker 0.04 along +z.
    if (isFarword)
        turnAndStep(t, d, step);
    else
        turnAndStep(t, -d, -step); // faces away and backs toward the waypoint
    if (qs::distance(t.position(), GetCurrentDestination()) < 5) {
        patrolBehaviorState = PatrolBehaviorState::WaitingForNextMove;
        timeToWaitBeforeNextMove = qs::random::range(delayAtPatrolPointMin, delayAtPatrolPointMax);
    }
}

void WalkHandle::UpdateWaitingForNextMove() {
    timeToWaitBeforeNextMove -= frameTime(*this);
    if (timeToWaitBeforeNextMove < 0) {
        // Unlike in the patrol, the choice does not touch the state, so the order of these two
        // lines is free.
        ChooseNextDestination();
        patrolBehaviorState = PatrolBehaviorState::MovingToNextPatrolPoint;
    }
}

void WalkHandle::ChooseNextDestination() {
    ++patrolPointIndex;
    if (patrolPointIndex >= static_cast<int>(patrolPoints.size())) patrolPointIndex = 0;
}

void WalkHandle::UseGravity() {
    if (auto* body = gameObject().getComponent<qs::Rigidbody>()) body->setUseGravity(true);
}

void WalkHandle::PlayAudioClipAnimalHit(const std::string& clip, qs::Vec3 position, float volume) {
    qs::Runtime& rt = gameObject().runtime();
    // A separate object carries the sound, so the clip does not depend on the walker staying
    // alive.
    qs::GameObject* sound = rt.createObject("Animal Hit");
    sound->transform().setPosition(position);
    auto* source = sound->addComponent<qs::AudioSource>();
    source->clip = clip;
    source->volume = volume;
    source->minDistance = 150;
    source->play();
    // The delay comes from the source's clip, so `clip` must be set before this.
    rt.destroy(sound, source->clipLength());
}

void WalkHandle::describe(qs::TypeBuilder<WalkHandle>& t) {
    t.field("patrolPoints", &WalkHandle::patrolPoints)
        .field("patrolWalkSpeed", &WalkHandle::patrolWalkSpeed)
        .field("delayAtPatrolPointMin", &WalkHandle::delayAtPatrolPointMin)
        .field("delayAtPatrolPointMax", &WalkHandle::delayAtPatrolPointMax)
        .field("patrolBehaviorState", &WalkHandle::patrolBehaviorState)
        .field("patrolPointIndex", &WalkHandle::patrolPointIndex)
        .field("timeToWaitBeforeNextMove", &WalkHandle::timeToWaitBeforeNextMove)
        .field("enemy", &WalkHandle::enemy)
        .field("isFarword", &WalkHandle::isFarword)
        .operation("ChooseNextDestination", &WalkHandle::ChooseNextDestination)
        .operation("UseGravity", &WalkHandle::UseGravity);
}
