/*
 * Runs the slow-motion ride behind a bullet, and also holds a simple chase camera and an enemy
 * that turns and fires. A ride begins in shotFired, which saves the view's pose and lens settings
 * and slows time; lateUpdate then places the view behind the bullet every frame until it lands,
 * hands the view back and eases time to normal. A skip steps the bullet to its end instead and
 * drops the easing. The chase camera and the soldier share no state with the ride.
 */
#include "shooting/BulletCamera.h"

#include "shooting/Bullet.h"
#include "shooting/Gun.h"
#include "shooting/ShootingRules.h"

#include "physics/Collider.h"
#include "physics/PhysicsWorld.h"

#include "core/Runtime.h"
#include "graphics/Graphics.h"
#include "render/InputState.h"

namespace qs::kit {

BulletCamera* BulletCamera::active() {
    return Runtime::current().findObjectOfType<BulletCamera>();
}

void BulletCamera::shotFired(Bullet& bullet) {
    if (riding_ || !allowed_) return; // already riding another bullet, or switched off
    RaycastHit hit;
    PhysicsWorld* world = PhysicsWorld::of(gameObject().runtime());
    // A straight line along the starting direction, without drop or wind, so it only decides
    // whether to ride; what the bullet really strikes comes from its own sweeps.
    if (!world || !world->raycast(bullet.origin(), bullet.forward(), hit, range, bullet.layerMask,
                                  QueryTriggers::Ignore))
        return;
    const GameObject* character = characterOf(hit.collider->gameObject());
    if (!character || !ShootingRules::current().followBullet(*character)) return;
    bullet_ = &bullet;
    riding_ = true;
    rideFrame_ = gameObject().runtime().time().frameCount;
    blending_ = false;
    if (Transform* v = view.get()) {
        // Saved before lateUpdate first moves the view. FireControl::update does nothing during a
        // ride, so the player's aim has not moved when restore puts this pose back.
        restPosition_ = v->position();
        restRotation_ = v->rotation();
        if (auto* cam = v->gameObject().getComponent<Camera>()) {
            restFieldOfView_ = cam->fieldOfView;
            restHiddenEffects_ = cam->hiddenEffects;
            cam->fieldOfView = fieldOfView;
            cam->hiddenEffects = hiddenEffects;
        }
    }
    if (!ShootingRules::current().timeScaleLocked()) gameObject().runtime().setTimeScale(slowMotion);
}

void BulletCamera::skip() {
    Bullet* b = bullet_.get();
    if (!riding_ || !b) return;
    // The rest of the flight in small steps, so that it strikes exactly what it would have struck.
    for (int i = 0; i < 100000 && !b->landed(); ++i)
        b->advance(1.0f / 240);
    if (!ShootingRules::current().timeScaleLocked()) gameObject().runtime().setTimeScale(1);
    blending_ = false;
    riding_ = false;
    bullet_.reset();
    restore();
}

void BulletCamera::restore() {
    if (Transform* v = view.get()) {
        v->setPositionAndRotation(restPosition_, restRotation_);
        if (auto* cam = v->gameObject().getComponent<Camera>()) {
            cam->fieldOfView = restFieldOfView_;
            cam->hiddenEffects = restHiddenEffects_;
        }
    }
}

void BulletCamera::lateUpdate() {
    Runtime& rt = gameObject().runtime();
    // The click that fired the shot does not skip it; a later one does.
    if (riding_ && rt.time().frameCount > rideFrame_ && gameInput().pressed(actions::kFire1)) skip();
    // After a skip the reference is empty and both flags are false, so this call falls through to
    // the blending check and returns.
    if (Bullet* b = bullet_.get(); b && !b->landed()) {
        if (Transform* v = view.get()) {
            v->setPosition(b->transform().position() - b->forward() * distanceBehind);
            v->setRotation(Quat::lookRotation(b->forward()));
        }
        return;
    }
    if (riding_) {
        // The bullet landed (or is gone): back to the rig, and blend back to normal speed.
        riding_ = false;
        bullet_.reset();
        blending_ = true;
        restore();
    }
    // While the rules hold the time scale, blending_ stays set, so the easing carries on once they
    // release it.
    if (!blending_ || ShootingRules::current().timeScaleLocked()) return;
    // Unscaled time keeps slow motion from stretching the blend. blendSeconds covers a whole unit
    // of scale: at 0.5, a 0.1 s frame adds 0.2, so the climb from 0.2 to 1 takes 0.4 s.
    float step = blendSeconds > 0 ? rt.time().unscaledDeltaTime / blendSeconds : 1.0f;
    float scale = moveTowards(rt.time().timeScale, 1.0f, step);
    rt.setTimeScale(scale);
    if (scale >= 1.0f) blending_ = false;
}

void BulletCamera::describe(TypeBuilder<BulletCamera>& t) {
    t.field("view", &BulletCamera::view)
        .field("slowMotion", &BulletCamera::slowMotion)
        .field("blendSeconds", &BulletCamera::blendSeconds)
        .field("distanceBehind", &BulletCamera::distanceBehind)
        .field("range", &BulletCamera::range)
        .field("fieldOfView", &BulletCamera::fieldOfView)
        .field("hiddenEffects", &BulletCamera::hiddenEffects);
}

void FollowCamera::lateUpdate() {
    Transform* t = target.get();
    if (!t) return;
    Vec3 flatForward = t->forward();
    flatForward.y = 0;
    // A target facing straight up or down has no level direction, so a fixed one stands in.
    flatForward = flatForward.sqrLength() > 0 ? flatForward.normalized() : Vec3::forward();
    // With the defaults, a target at the origin facing +Z puts the camera at (0, 1.5, -4), looking
    // at height 0.75.
    transform().setPosition(t->position() - flatForward * distance + Vec3::up() * height);
    transform().lookAt(t->position() + Vec3::up() * (height * 0.5f));
}

void FollowCamera::describe(TypeBuilder<FollowCamera>& t) {
    t.field("target", &FollowCamera::target)
        .field("distance", &FollowCamera::distance)
        .field("height", &FollowCamera::height);
}

void EnemySoldier::update() {
    engaged_ = false;
    Transform* t = target.get();
    if (!t || !ShootingRules::current().soldiersEngage()) return;
    Vec3 to = t->position() - transform().position();
    // Range counts the height difference, while the turn below uses only the level direction, so
    // the soldier stays upright.
    if (to.length() > range) return;
    engaged_ = true;
    Vec3 flat{to.x, 0, to.z};
    if (flat.sqrLength() > 0) {
        Quat want = Quat::lookRotation(flat);
        transform().setRotation(
            rotateTowards(transform().rotation(), want, turnSpeed * gameObject().runtime().time().deltaTime));
    }
    // Tested after this frame's turn, so the soldier can fire in the same frame it comes within 5
    // of the target's direction.
    if (Gun* g = gun.get(); g && angleBetween(transform().forward(), flat) < 5) g->Shoot();
}

void EnemySoldier::describe(TypeBuilder<EnemySoldier>& t) {
    t.field("target", &EnemySoldier::target)
        .field("gun", &EnemySoldier::gun)
        .field("turnSpeed", &EnemySoldier::turnSpeed)
        .field("range", &EnemySoldier::range);
}

} // namespace qs::kit
