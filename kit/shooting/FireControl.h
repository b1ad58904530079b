#pragma once
// The shooting kit's input handler on the player's rig: reads the player's input (`qs::gameInput()`), turns
// the aim, shoots while "Fire1" is held, reloads, zooms, and keeps the camera's field of view on the gun's
// zoom. While zoomed in, the gun's sway makes the view drift slowly around the aim.

#include "core/Behaviour.h"
#include "graphics/Graphics.h"

namespace qs::kit {

class Gun;

class FireControl : public Behaviour {
public:
    /// The gun in use; the first gun below the rig if empty.
    Ref<Gun> gun;
    /// Turned by the aim (yaw and pitch); the rig itself if empty.
    Ref<Transform> aimPivot;
    /// Its field of view follows the zoom.
    Ref<Camera> camera;
    /// Gravity bullets fall under, for aiming at a point.
    float gravity = 9.81f;

    void start() override;
    void update() override;

    /// The gun the control shoots with (found below the rig when not set).
    Gun* currentGun();
    /// Turns the aim so that a bullet from the muzzle lands on `point` (allowing for its drop).
    void aimAt(Vec3 point);

    static void describe(TypeBuilder<FireControl>& t);

private:
    Transform& pivot();
    float yaw_ = 0;
    float pitch_ = 0;
    bool swaying_ = false;
};

} // namespace qs::kit
