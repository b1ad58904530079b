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
    /// The kick of a shot: the view climbs this many degrees (for a gun of stability 0; a steady gun kicks
    /// half as much) and settles back over `recoilSeconds`; the rifle jolts back as far as `kickBack` metres.
    float recoilDegrees = 2.5f;
    float recoilSeconds = 0.4f;
    float kickBack = 0.08f;

    void start() override;
    void update() override;

    /// The gun the control shoots with (found below the rig when not set).
    Gun* currentGun();
    /// Turns the aim so that a bullet from the muzzle lands on `point` (allowing for its drop and for the
    /// breath sway of this moment).
    void aimAt(Vec3 point);
    /// The breath sway now, in degrees (pitch, yaw); zero outside the scope.
    Vec2 sway();
    /// The view's climb from the last shot now, in degrees (0 once it has settled).
    float recoil();

    static void describe(TypeBuilder<FireControl>& t);

private:
    Transform& pivot();
    void showRifle(Gun& gun, bool show);
    /// Moves the rifle back and up by the kick of this moment (`kick` 0 to 1) from where it rests.
    void kickRifle(Gun& gun, float kick);
    Ref<Gun> restingGun_;
    Vec3 restPosition_{};
    Quat restRotation_{};
    bool kicking_ = false;
    float yaw_ = 0;
    float pitch_ = 0;
    bool swaying_ = false;
    bool scoped_ = false;
};

} // namespace qs::kit
