#pragma once
// The gun handler: magazine, spare ammunition, fire interval, reload and zoom. Shooting copies the bullet
// template and launches it from the bore, which lies `sightHeight` under the line of sight (the aim) and is
// tilted up so that, in still air, the bullet crosses the line of sight again at `zeroDistance`.

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "core/Math.h"
#include "graphics/Graphics.h"
#include "shooting/Ballistics.h"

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
    /// The drawn muzzle (flash, smoke); how far ahead of the sight it sits is where bullets start. The gun's
    /// own object if empty.
    Ref<Transform> muzzle;
    /// The line of sight (the scope camera); without it the muzzle is both sight and bore.
    Ref<Transform> aim;
    /// Metres from the line of sight down to the bore.
    float sightHeight = 0.045f;
    /// Metres at which, in still air, the bullet strikes the centre of the reticle.
    float zeroDistance = 100;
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
    /// Steadiness in the scope, 0 to 1: the breath sway shrinks from full at 0 to a fifth of it at 1.
    float stability = 0.5f;
    /// Clips of each shot, made at the muzzle: the report, the bullet's crack, and the bolt worked when the
    /// fire interval is a third gone.
    std::string shotSound = "shot_rifle0";
    std::string crackSound = "crack";
    std::string boltSound = "bolt";
    /// The rifle's bolt, moved as it is worked after each shot (its phase is `boltProgress`); none if empty.
    Ref<PartMotion> boltMotion;

    void update() override;
    /// Shoots if it can: not reloading, the fire interval passed, a round in the magazine. Returns the bullet
    /// fired, or nullptr. An empty magazine starts a reload.
    GameObject* Shoot();
    /// Refills the magazine from the spare ammunition after the reload time.
    void Reload();
    /// Steps to the next zoom level (and back to the widest after the last).
    void Zoom();
    bool reloading() const { return reloading_; }
    float fieldOfView() const;
    /// The flight the next shot would start on now (from the bore, zeroed) and what it is made of; false
    /// without a bullet template.
    bool nextShot(ballistics::Flight& outFlight, ballistics::Projectile& outProjectile);
    /// Where the next shot would be when it has gone `range` metres along the line of sight, in the wind
    /// of the coming moments, and its time of flight; false if it never gets there.
    bool impactAt(float range, Vec3& outPoint, float& outSeconds);
    /// The sight's transform: the aim, else the muzzle, else the gun itself.
    Transform& sight();
    /// Radians the bore is tilted up from the line of sight, for this bullet and zero.
    float zeroAngle();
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
    float boreDepth() const { return aim ? sightHeight : 0.0f; }
    float boreAhead();
    struct ZeroKey {
        float depth, ahead, speed, bc, gravity, zero;
        bool operator==(const ZeroKey&) const = default;
    };
    ZeroKey zeroKey_{};
    float zeroAngle_ = 0;
    bool zeroKnown_ = false;
    bool reloading_ = false;
    double lastShot_ = -1e9;
};

} // namespace qs::kit
