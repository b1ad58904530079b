#pragma once
// The gun handler: magazine, spare ammunition, fire interval, reload and zoom. Shooting copies the bullet
// template at the muzzle and launches it along the aim.

#include "core/Behaviour.h"
#include "core/GameObject.h"

#include <string>
#include <vector>

namespace qs::kit {

class Gun : public Behaviour {
public:
    /// Bullet template copied for each shot.
    Ref<GameObject> bullet;
    /// Where shots leave the gun; the gun's own object if empty.
    Ref<Transform> muzzle;
    /// Whose forward axis is the aim (the scope camera); the muzzle's if empty.
    Ref<Transform> aim;
    /// Seconds between two shots.
    float fireInterval = 0.6f;
    /// Magazine capacity.
    int magazineCapacity = 5;
    int ammoInMagazine = 5;
    /// Spare ammunition (the ammo pack).
    int spareAmmo = 20;
    float reloadTime = 1.5f;
    /// Fields of view of the zoom levels, widest first.
    std::vector<float> zoomLevels{60, 30, 15};
    int zoomIndex = 0;
    /// Speed at which bullets leave the muzzle, m/s.
    float muzzleSpeed = 800;
    /// Steadiness in the scope, 0 to 1: the breath sway shrinks from full at 0 to a fifth of it at 1.
    float stability = 0.5f;
    /// Clip played by the gun's audio source at each shot.
    std::string shotSound = "gunshot";

    /// Shoots if it can: not reloading, the fire interval passed, a round in the magazine. Returns the bullet
    /// fired, or nullptr. An empty magazine starts a reload.
    GameObject* Shoot();
    /// Refills the magazine from the spare ammunition after the reload time.
    void Reload();
    /// Steps to the next zoom level (and back to the widest after the last).
    void Zoom();
    bool reloading() const { return reloading_; }
    float fieldOfView() const;
    /// Seconds of game time since the last shot (large before the first).
    double sinceLastShot() const;

    static void describe(TypeBuilder<Gun>& t);

private:
    Coroutine reloadRoutine();
    bool reloading_ = false;
    double lastShot_ = -1e9;
};

} // namespace qs::kit
