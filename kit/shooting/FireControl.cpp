#include "shooting/FireControl.h"

#include "shooting/Gun.h"
#include "shooting/ShootingRules.h"

#include "core/GameObject.h"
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
    yaw_ = e.y;
    pitch_ = e.x > 180 ? e.x - 360 : e.x;
}

void FireControl::update() {
    const InputState& in = gameInput();
    if (in.aimYaw != 0 || in.aimPitch != 0) {
        yaw_ += in.aimYaw;
        pitch_ = std::clamp(pitch_ - in.aimPitch, -80.0f, 80.0f); // pitch up is a negative turn about X
        pivot().setRotation(Quat::euler({pitch_, yaw_, 0}));
    }
    Gun* g = currentGun();
    if (!g) return;
    // An unsteady rifle drifts around the aim while zoomed in; the aim itself (yaw_, pitch_) stays, so the
    // view comes back onto it when the zoom is let go.
    const float drift = g->zoomIndex > 0 ? std::max(g->sway, 0.0f) : 0.0f;
    if (drift > 0 || swaying_) {
        const float t = static_cast<float>(gameObject().runtime().time().time);
        const float dx = drift * std::sin(0.9f * t);
        const float dy = drift * 0.6f * std::sin(1.3f * t + 0.7f);
        pivot().setRotation(Quat::euler({pitch_ + dy, yaw_ + dx, 0}));
        swaying_ = drift > 0;
    }
    ShootingRules& rules = ShootingRules::current();
    // A tap (a touch button, a scenario) is down for one frame even though it is already up again.
    if (in.held(actions::kFire1) || in.pressed(actions::kFire1)) {
        rules.triggerPulled();
        if (rules.mayShoot()) {
            g->Shoot();
            rules.afterShot(*g);
        }
    }
    if (in.pressed(actions::kReload)) g->Reload();
    if (in.pressed(actions::kZoom) || in.zoomDelta > 0) g->Zoom();
    if (in.zoomDelta < 0) g->zoomIndex = 0;
    if (Camera* cam = camera.get()) cam->fieldOfView = g->fieldOfView();
}

void FireControl::describe(TypeBuilder<FireControl>& t) {
    t.field("gun", &FireControl::gun)
        .field("aimPivot", &FireControl::aimPivot)
        .field("camera", &FireControl::camera)
        .field("gravity", &FireControl::gravity);
}

} // namespace qs::kit
