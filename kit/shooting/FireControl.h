#pragma once
// The shooting kit's input handler on the player's rig: reads the player's input (`qs::gameInput()`), turns
// the aim, shoots while "Fire1" is held, reloads, zooms, and keeps the camera's field of view on the gun's
// zoom. Through the scope (any zoom level past the first) the rifle's own meshes are hidden and the aim
// sways with the shooter's breath, less for a steadier gun. Holding the breath ("HoldBreath") steadies it for
// a few seconds; held longer, the sway grows until the shooter breathes again. The range-finder
// ("RangeFinder") reads the distance to what lies under the reticle.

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
    /// Largest breath sway in degrees (for a gun of stability 0), and the length of one breath in seconds.
    float swayDegrees = 0.35f;
    float breathSeconds = 4.0f;
    /// The kick of a shot: the view climbs this many degrees (for a gun of stability 0; a steady gun kicks
    /// half as much) and settles back over `recoilSeconds`; the rifle jolts back as far as `kickBack` metres.
    float recoilDegrees = 2.5f;
    float recoilSeconds = 0.4f;
    float kickBack = 0.08f;
    /// Seconds a held breath steadies the aim, what is left of the sway meanwhile, and seconds to get the
    /// whole breath back.
    float holdBreathSeconds = 5.0f;
    float heldSway = 0.05f;
    float recoverSeconds = 4.0f;
    /// Seconds a range-finder reading stays shown, and its reach in metres.
    float rangeShownSeconds = 6.0f;
    float rangeFinderReach = 2000;

    void start() override;
    void update() override;

    /// The gun the control shoots with (found below the rig when not set).
    Gun* currentGun();
    /// Turns the aim so that the next bullet lands on `point`: its drop, drag and drift in the wind as the
    /// gun's ballistics give them, and the breath sway of this moment.
    void aimAt(Vec3 point);
    /// The aim movement of one frame (degrees: yaw to the right, pitch upward, as `InputState` carries it)
    /// that does what `aimAt(point)` does when the next frame reads it; the aim itself is left as it is. A
    /// player's movement, so a recording of the input replays it.
    Vec2 aimMovementTo(Vec3 point);
    /// Holds the line of sight (the reticle's centre) on `point`, as a player does: no allowance for the
    /// bullet's drop or drift, nor for the sway.
    void sightOn(Vec3 point);
    /// Turns the held aim up and to the right by milliradians (a hold over a target, read on the reticle).
    void holdOff(float upMils, float rightMils);
    /// The breath sway now, in degrees (pitch, yaw); zero outside the scope.
    Vec2 sway();
    /// The view's climb from the last shot now, in degrees (0 once it has settled).
    float recoil();
    /// Breath left for holding, 0 to 1, and whether it is held now.
    float breath() const { return breath_; }
    bool holdingBreath() const { return holding_; }
    /// Reads the range-finder now: metres to what lies under the reticle, or -1 when nothing is in reach.
    float measureRange();
    /// Metres to what lies under the reticle now, or -1 (no reading is kept or shown).
    float rangeUnderReticle();
    /// The last range-finder reading while it is shown, else -1.
    float rangeReading() const;
    /// The hold for the last reading, in milliradians up and right: where to put the target on the reticle
    /// for the bullet to strike it, in the wind that blew when it was read.
    Vec2 rangeHold() const { return hold_; }
    /// Where the next shot strikes at `range` metres, in milliradians right of and below the reticle's
    /// centre; false if it does not get there.
    bool impactMils(float range, Vec2& outMils);

    static void describe(TypeBuilder<FireControl>& t);

    /// What the aim turns: `aimPivot`, or the control's own transform.
    Transform& pivot();

private:
    void showRifle(Gun& gun, bool show);
    /// Moves the rifle back and up by the kick of this moment (`kick` 0 to 1) from where it rests.
    void kickRifle(Gun& gun, float kick);
    Ref<Gun> restingGun_;
    Vec3 restPosition_{};
    Quat restRotation_{};
    bool kicking_ = false;
    void breathe(bool hold, float dt);
    float yaw_ = 0;
    float pitch_ = 0;
    float breath_ = 1;    // breath left to hold
    float strain_ = 0;    // 0 to 1: how far past a held breath the shooter is
    float swayScale_ = 1; // the sway's factor now, eased toward what the breath asks
    bool holding_ = false;
    float range_ = -1;
    Vec2 hold_{};
    double rangeUntil_ = -1;
    bool swaying_ = false;
    bool scoped_ = false;
};

} // namespace qs::kit
