#pragma once
// A ring course the player has to cover: the courier drone flies its rings (its walk handle moves it, its
// ring counter counts them) but holds still while a gunman has it in range, and gunmen fire on it. Each hit
// costs the drone armour; with none left it falls and the mission is failed. Only the player's shots clear
// the way: the course is never finished without them.

#include "core/Behaviour.h"
#include "core/GameObject.h"

class CourierDrone : public qs::Behaviour {
public:
    /// Armour left, 0 to 100; at 0 the drone is shot down.
    int hp = 100;
    /// True while a living gunman has the drone in range: the drone holds still.
    bool threatened = false;
    /// Seconds from being shot down to the failed result.
    float lostDelay = 2;

    void update() override;
    void lateUpdate() override;
    void onDisable() override;

    /// One gunman's hit. Ignored once the drone is down or the course is flown.
    void takeHit(int damage);
    /// Reports the failed mission and loads the result scene (a delayed call after the drone went down).
    void lost();
    /// The twelve rings are passed: nothing can stop the drone any more.
    bool delivered() const;

    static void describe(qs::TypeBuilder<CourierDrone>& t);

private:
    void holdCourse(bool hold);
};

/// A gunman on a ring course: while alive and the drone is within `range`, turns to it and fires every
/// `interval` seconds of game time, each shot costing the drone `damage`.
class DroneGunner : public qs::Behaviour {
public:
    qs::Ref<CourierDrone> drone;
    float range = 20;
    float interval = 4;
    int damage = 4;
    /// How far beyond `range` a drone that already holds stays held (and under fire).
    static constexpr float kHoldSlack = 4;

    void update() override;
    /// True while this gunman lives and has the drone within `range` + `slack`.
    bool threatens(const CourierDrone& target, float slack = 0) const;

    static void describe(qs::TypeBuilder<DroneGunner>& t);

private:
    void fireAt(CourierDrone& target);
    float sinceShot_ = 0;
};
