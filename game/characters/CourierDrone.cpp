#include "characters/CourierDrone.h"

#include "characters/PatrolBehavior.h"

#include "mission/DamageManager.h"
#include "mission/GameOver.h"
#include "mission/MissionTriggers.h"
#include "mission/ScoreManager.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"
#include "render/Hud.h"

#include <algorithm>

namespace {

constexpr int kRings = 12;
constexpr float kFallSpeed = 9;

qs::Vec3 chest(const qs::GameObject& character) {
    return character.transform().position() + qs::Vec3{0, 1.5f, 0};
}

/// A short-lived streak from the gun to the drone, so the player sees who is firing.
void tracer(qs::Runtime& rt, qs::Vec3 from, qs::Vec3 to) {
    const qs::Vec3 d = to - from;
    const float length = d.length();
    if (length < 0.01f) return;
    qs::GameObject* streak = rt.createObject("Tracer");
    streak->transform().setPosition(from + d * 0.5f);
    streak->transform().setRotation(qs::Quat::lookRotation(d));
    streak->transform().setLocalScale({0.08f, 0.08f, length});
    auto* look = streak->addComponent<qs::MeshRenderer>();
    look->mesh = "box";
    look->color = {1.0f, 0.85f, 0.3f, 1};
    rt.destroy(streak, 0.12);
}

} // namespace

// CourierDrone -------------------------------------------------------------------------------------------

bool CourierDrone::delivered() const {
    const auto* counter = gameObject().getComponent<trigger>();
    return counter && counter->ringcount >= kRings;
}

void CourierDrone::holdCourse(bool hold) {
    if (auto* walk = gameObject().getComponent<WalkHandle>()) walk->setEnabled(!hold);
}

void CourierDrone::update() {
    if (hp <= 0) { // shot down: it drops to the ground
        qs::Transform& t = transform();
        const qs::Vec3 p = t.position();
        const float dt = gameObject().runtime().time().deltaTime;
        if (p.y > 0.4f) t.setPosition({p.x, std::max(0.4f, p.y - kFallSpeed * dt), p.z});
        return;
    }
    bool held = false;
    if (!delivered())
        for (DroneGunner* gunner : gameObject().runtime().findObjectsOfType<DroneGunner>())
            // Once held, the drone waits until the gunman is well out of range (gunmen walk a beat), so it
            // does not edge in and out of his fire.
            if (gunner->threatens(*this, threatened ? DroneGunner::kHoldSlack : 0)) held = true;
    if (held != threatened) qs::log::info(held ? "courier: holding under fire" : "courier: course clear");
    threatened = held;
    holdCourse(threatened);
}

void CourierDrone::lateUpdate() {
    const auto* counter = gameObject().getComponent<trigger>();
    const int rings = counter ? std::min(counter->ringcount, kRings) : 0;
    std::string status = "Drone " + std::to_string(hp) + "%   Rings " + std::to_string(rings) + "/12";
    if (hp <= 0)
        status = "Drone shot down";
    else if (threatened)
        status += "   UNDER FIRE";
    qs::hud().status = std::move(status);
}

void CourierDrone::onDisable() {
    qs::hud().status.clear();
}

void CourierDrone::takeHit(int damage) {
    if (hp <= 0 || delivered()) return;
    hp = std::max(0, hp - std::max(damage, 0));
    if (hp > 0) return;
    qs::log::info("courier: shot down");
    ScoreManager::settleMission();
    holdCourse(true);
    // A falling drone passes no more rings.
    if (auto* counter = gameObject().getComponent<trigger>()) counter->setEnabled(false);
    invoke("lost", lostDelay);
}

void CourierDrone::lost() {
    GameOver::levelfail = true;
    GameOver::droneLost = true;
    GameOver::Levelscore = 0; // a failed mission adds nothing to the total score
    gameObject().runtime().loadScene("GameOver");
}

void CourierDrone::describe(qs::TypeBuilder<CourierDrone>& t) {
    t.field("hp", &CourierDrone::hp)
        .field("threatened", &CourierDrone::threatened)
        .field("lostDelay", &CourierDrone::lostDelay)
        .operation("lost", &CourierDrone::lost);
}

// DroneGunner --------------------------------------------------------------------------------------------

bool DroneGunner::threatens(const CourierDrone& target, float slack) const {
    if (!isActiveAndEnabled() || target.hp <= 0) return false;
    const auto* life = gameObject().getComponent<DamageManager>();
    if (life && life->hp <= 0) return false;
    return qs::distance(chest(gameObject()), target.transform().position()) <= range + slack;
}

void DroneGunner::update() {
    CourierDrone* target = drone.get();
    // It fires on a drone that holds in its reach (the drone holds a little beyond `range` once held).
    if (!target || !target->threatened || !threatens(*target, kHoldSlack) || target->delivered()) {
        sinceShot_ = 0;
        return;
    }
    // Faces the drone while it has it in range.
    qs::Vec3 d = target->transform().position() - transform().position();
    d.y = 0;
    if (d.sqrLength() > 0) transform().setRotation(qs::Quat::lookRotation(d));
    sinceShot_ += gameObject().runtime().time().deltaTime;
    if (sinceShot_ < interval) return;
    sinceShot_ = 0;
    fireAt(*target);
}

void DroneGunner::fireAt(CourierDrone& target) {
    tracer(gameObject().runtime(), chest(gameObject()) + transform().forward() * 0.5f,
           target.transform().position());
    target.takeHit(damage);
}

void DroneGunner::describe(qs::TypeBuilder<DroneGunner>& t) {
    t.field("drone", &DroneGunner::drone)
        .field("range", &DroneGunner::range)
        .field("interval", &DroneGunner::interval)
        .field("damage", &DroneGunner::damage);
}
