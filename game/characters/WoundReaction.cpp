/*
 * Makes a character react to wounds it survives and gives walkers audible steps. `WoundReaction`
 * compares hit points from frame to frame; a drop starts a reel of the "Look" child, which
 * `stagger` plays out over the next frames, and may add a limp, a run for cover or a scream.
 * `Footsteps` works on its own, adding up ground covered between sounds.
 */
#include "characters/WoundReaction.h"

#include "characters/Enemy.h"
#include "characters/PatrolBehavior.h"
#include "mission/DamageManager.h"
#include "mission/GamePlay.h"

#include "anim/Animator.h"
#include "audio/SoundScape.h"
#include "core/Runtime.h"
#include "nav/NavMeshAgent.h"

#include <algorithm>

void WoundReaction::start() {
    hp_ = gameObject().getComponent<DamageManager>();
    if (DamageManager* dm = hp_.get()) lastHp_ = dm->hp;
    if (qs::Transform* look = transform().find("Look")) {
        look_ = look;
        lookRest_ = look->localRotation();
    }
}

void WoundReaction::update() {
    const float dt = gameObject().runtime().time().deltaTime;
    // Runs before the damage check, so a reel that has begun still finishes when the
    // `DamageManager` is gone.
    if (staggerAge_ >= 0) stagger(dt);
    DamageManager* dm = hp_.get();
    if (!dm) return;
    // A fall from 100 to 60 reacts, a fall from 60 to 0 does not. Healing only raises the value
    // that the next frame compares with.
    if (dm->hp < lastHp_ && dm->hp > 0) react(*dm);
    lastHp_ = dm->hp;
}

void WoundReaction::react(DamageManager& dm) {
    ++wounds_;
    qs::Runtime& rt = gameObject().runtime();
    const qs::Vec3 here = transform().position();
    // The push in the body's own frame, flat: the body reels along it.
    qs::Vec3 along = dm.lastVelocity;
    along.y = 0;
    // Without a horizontal push the body reels backwards, which also avoids normalising a zero
    // vector.
    along = along.sqrLength() > 1e-6f ? along.normalized() : -transform().forward();
    push_ = transform().rotation().inverse() * along;
    staggerAge_ = 0;
    // Applied once, since the factors would multiply: with `limp` at 0.5, a second such wound
    // would leave a quarter of the speed.
    if (dm.deadsuffix == 3 && !limping_) {
        limping_ = true;
        if (auto* agent = gameObject().getComponent<qs::NavMeshAgent>()) agent->speed *= limp;
        if (auto* enemy = gameObject().getComponent<Enemy>()) enemy->Speed *= limp;
        if (auto* patrol = gameObject().getComponent<PatrolBehavior>()) patrol->patrolWalkSpeed *= limp;
        if (auto* animator = gameObject().getComponent<qs::Animator>())
            animator->setSpeed(animator->speed() * limp);
    }
    const std::string& tag = gameObject().tag();
    if (tag == "Enemy") {
        // A wandering target runs for cover: away from the shot, and keeps running for a while.
        if (auto* enemy = gameObject().getComponent<Enemy>()) {
            enemy->targetPosition = here + along * coverDistance;
            enemy->state = 0;
            // Puts off the enemy's next random decision for six seconds, which would otherwise
            // replace the cover point.
            enemy->timethink = 6;
        }
    } else if (tag == "civilian" || tag == "prisoner") {
        qs::SoundScape::of(rt).play(screamSound, here + qs::Vec3{0, 1.6f, 0}, 1, 8);
    }
    // A wound raises the alarm too, so civilians flee even when no shot was reported.
    if (GamePlay* mission = GamePlay::instance.get()) mission->FirstFire = true;
}

void WoundReaction::stagger(float dt) {
    staggerAge_ += dt;
    qs::Transform* look = look_.get();
    // A duration of zero or less counts as finished, so the pose goes straight back to rest.
    const float t = staggerSeconds > 0 ? staggerAge_ / staggerSeconds : 1;
    if (!look || t >= 1) {
        if (look) look->setLocalRotation(lookRest_);
        staggerAge_ = -1;
        return;
    }
    // Quick to reel (a tenth of the time), slow to recover.
    const float reel = t < 0.1f ? t / 0.1f : (1 - t) / 0.9f;
    const float a = staggerDegrees * reel;
    // Built from the rest pose each time, so the tilt never accumulates. A push along local z
    // tilts about x, a push along local x tilts about z the other way. At t = 0.05 and again at t
    // = 0.55 the tilt is half of `staggerDegrees`.
    look->setLocalRotation(lookRest_ * qs::Quat::euler({a * push_.z, 0, -a * push_.x}));
}

void WoundReaction::describe(qs::TypeBuilder<WoundReaction>& t) {
    t.field("staggerDegrees", &WoundReaction::staggerDegrees)
        .field("staggerSeconds", &WoundReaction::staggerSeconds)
        .field("limp", &WoundReaction::limp)
        .field("coverDistance", &WoundReaction::coverDistance)
        .field("screamSound", &WoundReaction::screamSound);
}

void Footsteps::start() {
    last_ = transform().position();
}

void Footsteps::update() {
    const qs::Vec3 p = transform().position();
    qs::Vec3 d = p - last_;
    d.y = 0;
    // Stored before the jump test, so after a placement the next frame measures from the new spot.
    last_ = p;
    // A jump of many metres in one frame is a placement, not a walk.
    if (d.length() > 5) return;
    walked_ += d.length();
    if (walked_ < stride) return;
    // Distance beyond the stride is dropped, and the count restarts even when the listener is too
    // far away to hear the step.
    walked_ = 0;
    qs::SoundScape& sounds = qs::SoundScape::of(gameObject().runtime());
    if (qs::distance(sounds.listenerPosition(), p) <= hearing) sounds.play(clip, p, 0.5f, 1);
}

void Footsteps::describe(qs::TypeBuilder<Footsteps>& t) {
    t.field("stride", &Footsteps::stride)
        .field("hearing", &Footsteps::hearing)
        .field("clip", &Footsteps::clip);
}
