#pragma once
// A bullet in flight: it flies under gravity, the air's drag and the wind (shooting/Ballistics.h), and the
// path of each frame is swept by a raycast, so it never passes through a thin collider. It calls the hit
// receivers of the collider it strikes, then goes.

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "core/Handle.h"
#include "core/Math.h"
#include "physics/Layers.h"
#include "shooting/Ballistics.h"

#include <string>

namespace qs {
struct RaycastHit;
}

namespace qs::kit {

/// What a landed bullet did: struck nothing that can be hurt, hurt someone, or killed them.
enum class ShotOutcome { Miss, Hit, Kill };

/// Where a bullet landed and what it struck.
struct BulletStrike {
    Ref<GameObject> object;
    Vec3 point{};
    ShotOutcome outcome = ShotOutcome::Miss;
    /// Counts the strikes of the run: a new strike has a new number (0 before the first).
    int serial = 0;
    /// The surface kind it struck ("flesh", "stone"...: shooting/Surface.h).
    std::string surface;
};

class Bullet : public Behaviour {
public:
    int Damage = 40;
    int HitForce = 100;
    float gravity = 9.81f;
    /// Speed at which it leaves the muzzle, m/s.
    float muzzleVelocity = 800;
    /// G7 ballistic coefficient, lb/in² (0: no drag).
    float ballisticCoefficient = 0.25f;
    /// Seconds before an unlanded bullet goes.
    float lifeTime = 4;
    /// Layers it can strike.
    LayerMask layerMask = kDefaultRaycastLayers;
    /// What is drawn of it (the round and its trail), shown once it has flown `looksFrom` metres: at the
    /// muzzle, a hand's breadth under the scope, the round would fill the scope's view.
    Ref<GameObject> looks;
    float looksFrom = 3;
    /// The streak drawn behind it (a child stretched along its local Z, ending at the bullet), at most
    /// `trailLength` metres long and never longer than the way flown: it never reaches back past the muzzle
    /// to the eye behind it.
    Ref<Transform> trail;
    float trailLength = 0;

    /// Starts the flight from `origin` with `velocity`.
    void launch(Vec3 origin, Vec3 velocity);
    /// What its flight is made of (drag and gravity).
    ballistics::Projectile projectile() const { return {ballisticCoefficient, gravity}; }
    /// Where it was fired from.
    Vec3 origin() const { return origin_; }
    Vec3 velocity() const { return flight_.velocity; }
    /// Its flight direction.
    Vec3 forward() const;
    bool landed() const { return landed_; }
    /// Called by a hit receiver that hurt (or killed) someone with this bullet; the strike's outcome.
    void markHit(bool killed);

    void update() override;
    /// Moves the bullet by `dt` seconds of flight; true if it struck something.
    bool advance(float dt);

    /// Bullets fired and not yet gone, for the bullet camera and for waits.
    static int inFlight() { return inFlight_; }
    using Strike = BulletStrike;
    /// What the last bullet to land struck (empty once that object is gone) and where.
    static const Strike& lastStrike() { return lastStrike_; }

    static void describe(TypeBuilder<Bullet>& t);
    void onDestroy() override;
    /// Also counts bullets removed without their destroy call (a runtime that ends).
    ~Bullet() override { onDestroy(); }

private:
    void strike(const RaycastHit& hit);
    Vec3 origin_{};
    void fitTrail();
    ballistics::Flight flight_{};
    float age_ = 0;
    bool launched_ = false;
    bool landed_ = false;
    ShotOutcome outcome_ = ShotOutcome::Miss;
    static inline int inFlight_ = 0;
    static inline Strike lastStrike_{};
};

} // namespace qs::kit
