#include "shooting/FireControl.h"

#include "shooting/BulletCamera.h"
#include "shooting/Gun.h"
#include "shooting/ShootingRules.h"

#include "core/GameObject.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"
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
    return gun.get();
}

void FireControl::aimAt(Vec3 point) {
    Gun* g = currentGun();
    Transform& p = pivot();
    // Two passes: the muzzle moves a little when the pivot turns.
    for (int pass = 0; pass < 2; ++pass) {
        Vec3 from = !g ? p.position() : g->muzzle ? g->muzzle->position() : g->transform().position();
        float speed = g ? std::max(g->muzzleSpeed, 1.0f) : 800.0f;
        float t = distance(from, point) / speed;
        Vec3 lifted = point + Vec3::up() * (0.5f * gravity * t * t);
        Quat look = Quat::lookRotation(lifted - from);
        p.setRotation(look);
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

Vec2 FireControl::sway() {
    Gun* g = currentGun();
    if (!g || g->zoomIndex <= 0 || swayDegrees <= 0) return {};
    const float amplitude = swayDegrees * (1.0f - 0.8f * std::clamp(g->stability, 0.0f, 1.0f));
    // A slow figure of eight: side to side once a breath, up and down twice.
    const double w = 2 * 3.14159265358979 / std::max(breathSeconds, 0.5f);
    const double t = gameObject().runtime().time().time;
    return {amplitude * 0.6f * static_cast<float>(std::sin(2 * w * t + 0.7)),
            amplitude * static_cast<float>(std::sin(w * t))};
}

void FireControl::showRifle(Gun& gun, bool show) {
    for (MeshRenderer* r : gun.gameObject().getComponentsInChildren<MeshRenderer>())
        r->setEnabled(show);
}

void FireControl::update() {
    // While the bullet camera rides a bullet the view is its own: no aim, no shot, no zoom.
    if (BulletCamera* cam = BulletCamera::active(); cam && cam->following()) return;
    const InputState& in = gameInput();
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
        .field("gravity", &FireControl::gravity)
        .field("swayDegrees", &FireControl::swayDegrees)
        .field("breathSeconds", &FireControl::breathSeconds)
        .field("recoilDegrees", &FireControl::recoilDegrees)
        .field("recoilSeconds", &FireControl::recoilSeconds)
        .field("kickBack", &FireControl::kickBack);
}

} // namespace qs::kit
