#pragma once
// What the game decides for the shooting kit: whether the trigger may shoot, what follows a shot, which
// bullets the bullet camera follows, and when enemy soldiers engage. The mission controller installs its
// rules; without them the kit uses the defaults below.

#include "core/Component.h"

namespace qs {
class GameObject;
}

namespace qs::kit {

class Gun;

/// The character a collider belongs to: the nearest object up its hierarchy that carries a tag (body-part
/// colliders sit below the tagged character), or nullptr.
const GameObject* characterOf(const GameObject& part);

class ShootingRules {
public:
    virtual ~ShootingRules() = default;
    /// The fire button is held this frame (before any shot).
    virtual void triggerPulled() {}
    /// Whether the held trigger shoots this frame.
    virtual bool mayShoot() { return true; }
    /// Right after the gun was asked to shoot.
    virtual void afterShot(Gun&) {}
    /// Whether the bullet camera follows a bullet bound for this character.
    virtual bool followBullet(const GameObject& character);
    /// While true the bullet camera leaves the time scale alone.
    virtual bool timeScaleLocked() { return false; }
    /// Whether enemy soldiers take the player as their target.
    virtual bool soldiersEngage() { return true; }

    /// The rules in force: those of a live owner, else the defaults.
    static ShootingRules& current();
    /// Installs `rules` for as long as `owner` exists.
    static void install(const Component& owner, ShootingRules& rules);
};

} // namespace qs::kit
