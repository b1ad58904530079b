#pragma once
// The shooting kit's input handler on the player's rig: reads the player's input (`qs::gameInput()`), turns
// the aim, shoots while "Fire1" is held, reloads, zooms, and keeps the camera's field of view on the gun's
// zoom. Through the scope (any zoom level past the first) the rifle's own meshes are hidden and the aim
// sways with the shooter's breath, less for a steadier gun.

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
    /// Largest breath sway in degrees (for a gun of stability 0), and the length of one breath in seconds.
    float swayDegrees = 0.35f;
    float breathSeconds = 4.0f;

    void start() override;
    void update() override;

    /// The gun the control shoots with (found below the rig when not set).
    Gun* currentGun();
    /// Turns the aim so that a bullet from the muzzle lands on `point` (allowing for its drop and for the
    /// breath sway of this moment).
    void aimAt(Vec3 point);
    /// The breath sway now, in degrees (pitch, yaw); zero outside the scope.
    Vec2 sway();

    static void describe(TypeBuilder<FireControl>& t);

private:
    Transform& pivot();
    void showRifle(Gun& gun, bool show);
    float yaw_ = 0;
    float pitch_ = 0;
    bool swaying_ = false;
    bool scoped_ = false;
};

} // namespace qs::kit
