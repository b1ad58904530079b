#pragma once
// The bullet camera: when a shot is bound for a character the rules let it follow, it rides behind the bullet
// in slow motion, then blends the time scale back to normal once the bullet has landed. While the rules lock
// the time scale (a pause, the frozen briefing) it leaves the time scale alone. A click while it rides skips
// the rest of the flight: the bullet lands at once and the view is back on the rifle. The player's setting
// can switch it off.

#include "core/Behaviour.h"
#include "core/GameObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qs::kit {

class Bullet;

class BulletCamera : public Behaviour {
public:
    /// The camera's object, moved behind the bullet while following.
    Ref<Transform> view;
    /// Time scale while following.
    float slowMotion = 0.2f;
    /// Seconds of engine time to blend back to normal speed.
    float blendSeconds = 0.5f;
    float distanceBehind = 1.5f;
    /// How far ahead a shot is checked for a character.
    float range = 1500;
    /// The view's field of view while following (the scope's narrow one would show nothing but the bullet).
    float fieldOfView = 40;
    /// Effects the view leaves out while following: beside the muzzle, in slow motion, the flash and the
    /// smoke of the shot would fill it.
    std::vector<std::string> hiddenEffects{"muzzle", "smoke"};

    /// Called by the gun for each shot: decides whether to follow it.
    void shotFired(Bullet& bullet);
    bool following() const { return riding_; }
    /// Ends a ride at once: the bullet flies on to where it lands within this frame.
    void skip();

    /// The player's switch: while off, no shot is followed.
    static void setAllowed(bool allowed) { allowed_ = allowed; }
    static bool allowed() { return allowed_; }

    void lateUpdate() override;

    /// The bullet camera of the scene, if any.
    static BulletCamera* active();

    static void describe(TypeBuilder<BulletCamera>& t);

private:
    /// The view back on the rifle, with its own field of view.
    void restore();
    Ref<Bullet> bullet_;
    bool riding_ = false;
    bool blending_ = false;
    Vec3 restPosition_{};
    Quat restRotation_{};
    float restFieldOfView_ = 60;
    std::vector<std::string> restHiddenEffects_;
    std::uint64_t rideFrame_ = 0;
    static inline bool allowed_ = true;
};

/// Keeps a camera at a distance behind a target, looking at it.
class FollowCamera : public Behaviour {
public:
    Ref<Transform> target;
    float distance = 4;
    float height = 1.5f;
    void lateUpdate() override;
    static void describe(TypeBuilder<FollowCamera>& t);
};

/// An enemy soldier: once the rules let soldiers engage, it turns toward its target and fires its gun.
class EnemySoldier : public Behaviour {
public:
    Ref<Transform> target;
    Ref<class Gun> gun;
    float turnSpeed = 180;
    float range = 300;
    void update() override;
    bool engaged() const { return engaged_; }
    static void describe(TypeBuilder<EnemySoldier>& t);

private:
    bool engaged_ = false;
};

} // namespace qs::kit
