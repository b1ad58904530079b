#include "shooting/FireControl.h"

#include "shooting/BulletCamera.h"
#include "shooting/Gun.h"
#include "shooting/ShootingRules.h"

#include "core/GameObject.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"
#include "physics/PhysicsWorld.h"
#include "render/InputState.h"

#include <algorithm>
#include <cmath>

namespace qs::kit {

Transform& FireControl::pivot() {
    return aimPivot ? *aimPivot : transform();
}

void FireControl::start() {
    Vec3 e = pivot().eulerAngles();
    yaw_ = e.y;
    pitch_ = e.x > 180 ? e.x - 360 : e.x;
}

Gun* FireControl::currentGun() {
    if (!gun) gun = gameObject().getComponentInChildren<Gun>();
    // The scope camera is the gun's line of sight: a gun picked up by the rig looks through it.
    if (Gun* g = gun.get(); g && !g->aim && camera) g->aim = Ref<Transform>(&camera->transform());
    return gun.get();
}

void FireControl::aimAt(Vec3 point) {
    Gun* g = currentGun();
    Transform& p = pivot();
    if (!g) {
        p.setRotation(Quat::lookRotation(point - p.position()));
    } else {
        // Each pass puts the line of sight on a point and sees where the shot would strike at the range of
        // `point`; the next pass moves the sight's point by the miss.
        Vec3 onSight = point;
        for (int pass = 0; pass < 5; ++pass) {
            Transform& s = g->sight();
            const Quat sightInPivot = p.rotation().inverse() * s.rotation();
            p.setRotation(Quat::lookRotation(onSight - s.position()) * sightInPivot.inverse());
            Vec3 impact;
            float seconds = 0;
            if (!g->impactAt(distance(s.position(), point), impact, seconds)) break;
            const Vec3 miss = point - impact;
            onSight += miss;
            if (miss.sqrLength() < 1e-6f) break;
        }
    }
    Vec3 e = p.eulerAngles();
    // The aim kept is the one without the sway and the kick, so that with this moment's sway and kick it
    // points at the point.
    Vec2 s = sway();
    yaw_ = e.y - s.y;
    pitch_ = (e.x > 180 ? e.x - 360 : e.x) - s.x + recoil();
}

float FireControl::recoil() {
    Gun* g = currentGun();
    if (!g || recoilSeconds <= 0 || recoilDegrees <= 0) return 0;
    const double t = g->sinceLastShot() / recoilSeconds;
    if (t >= 1 || t < 0) return 0;
    // At once up, then an easing settle: the shooter brings the rifle back on the mark.
    const float settle = static_cast<float>((1 - t) * (1 - t));
    return recoilDegrees * (1.0f - 0.5f * std::clamp(g->stability, 0.0f, 1.0f)) * settle;
}

void FireControl::kickRifle(Gun& g, float kick) {
    Transform& t = g.transform();
    if (restingGun_.get() != &g) {
        restingGun_ = &g;
        restPosition_ = t.localPosition();
        restRotation_ = t.localRotation();
    }
    t.setLocalPosition(restPosition_ + Vec3{0, 0.2f * kickBack, -kickBack} * kick);
    t.setLocalRotation(restRotation_ * Quat::euler({-6.0f * kick, 0, 0}));
}

Vec2 FireControl::aimMovementTo(Vec3 point) {
    Transform& p = pivot();
    const Quat held = p.rotation();
    const float yaw = yaw_, pitch = pitch_;
    aimAt(point);
    float turn = std::remainder(yaw_ - yaw, 360.0f);
    const Vec2 movement{turn, pitch - pitch_};
    yaw_ = yaw;
    pitch_ = pitch;
    p.setRotation(held);
    return movement;
}

void FireControl::sightOn(Vec3 point) {
    Gun* g = currentGun();
    Transform& p = pivot();
    const Transform& s = g ? g->sight() : p;
    const Quat sightInPivot = p.rotation().inverse() * s.rotation();
    p.setRotation(Quat::lookRotation(point - s.position()) * sightInPivot.inverse());
    Vec3 e = p.eulerAngles();
    yaw_ = e.y;
    pitch_ = (e.x > 180 ? e.x - 360 : e.x) + recoil(); // the aim held under the kick of this moment
}

void FireControl::holdOff(float upMils, float rightMils) {
    pitch_ -= std::atan(upMils / 1000) * kRad2Deg; // pitch up is a negative turn about X
    yaw_ += std::atan(rightMils / 1000) * kRad2Deg;
    pivot().setRotation(Quat::euler({pitch_ - recoil(), yaw_, 0}));
}

Vec2 FireControl::sway() {
    Gun* g = currentGun();
    if (!g || g->zoomIndex <= 0 || swayDegrees <= 0) return {};
    const float amplitude = swayDegrees * (1.0f - 0.8f * std::clamp(g->stability, 0.0f, 1.0f)) * swayScale_;
    // A slow figure of eight: side to side once a breath, up and down twice.
    const double w = 2 * 3.14159265358979 / std::max(breathSeconds, 0.5f);
    const double t = gameObject().runtime().time().time;
    return {amplitude * 0.6f * static_cast<float>(std::sin(2 * w * t + 0.7)),
            amplitude * static_cast<float>(std::sin(w * t))};
}

void FireControl::breathe(bool hold, float dt) {
    holding_ = hold && breath_ > 0;
    float target = 1 + 2 * strain_;
    if (holding_) {
        breath_ = std::max(0.0f, breath_ - dt / std::max(holdBreathSeconds, 0.1f));
        target = heldSway;
    } else if (hold) {
        // Out of breath and still holding: the sway grows until the shooter breathes again.
        strain_ = std::min(1.0f, strain_ + dt / 3.0f);
    } else {
        breath_ = std::min(1.0f, breath_ + dt / std::max(recoverSeconds, 0.1f));
        strain_ = std::max(0.0f, strain_ - dt / std::max(recoverSeconds, 0.1f));
    }
    // Eased over a fraction of a second, so the reticle settles rather than jumps.
    swayScale_ += (target - swayScale_) * std::min(1.0f, dt * 6);
}

float FireControl::measureRange() {
    range_ = rangeUnderReticle();
    Vec2 impact{};
    hold_ = range_ > 0 && impactMils(range_, impact) ? Vec2{impact.y, -impact.x} : Vec2{};
    rangeUntil_ = gameObject().runtime().time().time + rangeShownSeconds;
    return range_;
}

float FireControl::rangeUnderReticle() {
    Gun* g = currentGun();
    const Transform& s = camera ? camera->transform() : g ? g->sight() : pivot();
    RaycastHit hit;
    PhysicsWorld* world = PhysicsWorld::of(gameObject().runtime());
    if (world && world->raycast(s.position(), s.forward(), hit, rangeFinderReach, kDefaultRaycastLayers,
                                QueryTriggers::Ignore))
        return hit.distance;
    return -1;
}

float FireControl::rangeReading() const {
    return gameObject().runtime().time().time < rangeUntil_ ? range_ : -1;
}

bool FireControl::impactMils(float range, Vec2& outMils) {
    Gun* g = currentGun();
    Vec3 impact;
    float seconds = 0;
    if (!g || range <= 0 || !g->impactAt(range, impact, seconds)) return false;
    const Transform& s = g->sight();
    const Vec3 off = impact - s.position();
    outMils = {1000 * dot(off, s.right()) / range, -1000 * dot(off, s.up()) / range};
    return true;
}

void FireControl::showRifle(Gun& gun, bool show) {
    for (MeshRenderer* r : gun.gameObject().getComponentsInChildren<MeshRenderer>())
        r->setEnabled(show);
}

void FireControl::update() {
    // While the bullet camera rides a bullet the view is its own: no aim, no shot, no zoom.
    if (BulletCamera* cam = BulletCamera::active(); cam && cam->following()) return;
    const InputState& in = gameInput();
    {
        Gun* g = currentGun();
        breathe(in.held(actions::kHoldBreath) && g && g->zoomIndex > 0,
                gameObject().runtime().time().deltaTime);
    }
    Vec2 s = sway();
    const float kick = recoil();
    const bool moved = in.aimYaw != 0 || in.aimPitch != 0;
    if (moved) {
        yaw_ += in.aimYaw;
        pitch_ = std::clamp(pitch_ - in.aimPitch, -80.0f, 80.0f); // pitch up is a negative turn about X
    }
    const bool swaying = s.x != 0 || s.y != 0 || kick != 0;
    // Without input, sway or kick the pivot is left alone (others may turn it); the frame they stop, the aim
    // returns to where the player holds it.
    if (moved || swaying || swaying_) pivot().setRotation(Quat::euler({pitch_ + s.x - kick, yaw_ + s.y, 0}));
    swaying_ = swaying;
    Gun* g = currentGun();
    if (!g) return;
    ShootingRules& rules = ShootingRules::current();
    // A tap (a touch button, a scenario) is down for one frame even though it is already up again.
    if (in.held(actions::kFire1) || in.pressed(actions::kFire1)) {
        rules.triggerPulled();
        if (rules.mayShoot()) {
            g->Shoot();
            rules.afterShot(*g);
        }
    }
    const float jolt = recoilDegrees > 0 ? recoil() / recoilDegrees : 0;
    if (jolt > 0 || kicking_) kickRifle(*g, jolt);
    kicking_ = jolt > 0;
    if (in.pressed(actions::kReload)) g->Reload();
    if (in.pressed(actions::kRangeFinder)) measureRange();
    if (in.pressed(actions::kZoom) || in.zoomDelta > 0) g->Zoom();
    if (in.zoomDelta < 0) g->zoomIndex = 0;
    if (Camera* cam = camera.get()) cam->fieldOfView = g->fieldOfView();
    // Through the scope the rifle itself would fill the edge of the lens.
    const bool scoped = g->zoomIndex > 0;
    if (scoped != scoped_) showRifle(*g, !scoped);
    scoped_ = scoped;
}

void FireControl::describe(TypeBuilder<FireControl>& t) {
    t.field("gun", &FireControl::gun)
        .field("aimPivot", &FireControl::aimPivot)
        .field("camera", &FireControl::camera)
        .field("swayDegrees", &FireControl::swayDegrees)
        .field("breathSeconds", &FireControl::breathSeconds)
        .field("holdBreathSeconds", &FireControl::holdBreathSeconds)
        .field("heldSway", &FireControl::heldSway)
        .field("recoverSeconds", &FireControl::recoverSeconds)
        .field("recoilDegrees", &FireControl::recoilDegrees)
        .field("recoilSeconds", &FireControl::recoilSeconds)
        .field("kickBack", &FireControl::kickBack);
}

} // namespace qs::kit
