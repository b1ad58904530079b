#pragma once
// The gun handler: magazine, spare ammunition, fire interval, reload and zoom. Shooting copies the bullet
// template at the muzzle and launches it along the aim.

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "core/Math.h"

#include <string>
#include <vector>

namespace qs::kit {

/// A shot's report: where and when a gun fired, for those who hear it (distance ÷ 343 m/s later).
struct ShotReport {
    Vec3 origin{};
    /// Game time of the shot.
    double time = 0;
    /// Counts the shots of the run (0 before the first).
    int serial = 0;
};

class Gun : public Behaviour {
public:
    /// Bullet template copied for each shot.
    Ref<GameObject> bullet;
    /// Where shots leave the gun; the gun's own object if empty.
    Ref<Transform> muzzle;
    /// Whose forward axis is the aim (the scope camera); the muzzle's if empty.
    Ref<Transform> aim;
    /// Seconds between two shots: the bolt is worked in this time, and the rifle cannot fire meanwhile.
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
    /// Clips of each shot, made at the muzzle: the report, the bullet's crack, and the bolt worked when the
    /// fire interval is a third gone.
    std::string shotSound = "shot_rifle0";
    std::string crackSound = "crack";
    std::string boltSound = "bolt";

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
    /// How far the bolt has been worked since the last shot, 0 to 1; 1 when the rifle is ready (before the
    /// first shot too).
    float boltProgress() const;
    /// The report of the last shot of any gun.
    static const ShotReport& lastReport() { return lastReport_; }

    static void describe(TypeBuilder<Gun>& t);

private:
    Coroutine reloadRoutine();
    Coroutine boltRoutine();
    static inline ShotReport lastReport_{};
    bool reloading_ = false;
    double lastShot_ = -1e9;
};

} // namespace qs::kit
