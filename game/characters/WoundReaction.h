#pragma once
// What a character does when a shot hurts it without killing it, by its kind. Every wounded character
// staggers (its body reels away from the shot and recovers) and, hit in a leg, limps from then on (it moves
// at half its speed). A wounded target runs for cover, away from the shot; a wounded civilian or prisoner
// screams. Any wound raises the alarm: the mission counts it as the first fire, so the people of the level
// react to it as to a shot.
//
// `Footsteps` sits beside it on every character: near the listener, a step is heard every stride.

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "core/Math.h"

#include <string>

class DamageManager;

class WoundReaction : public qs::Behaviour {
public:
    /// Degrees the body reels at a hit, and the seconds it takes to recover.
    float staggerDegrees = 16;
    float staggerSeconds = 0.7f;
    /// Share of its speed a character hit in the leg keeps.
    float limp = 0.5f;
    /// How far a wounded target runs from the shot.
    float coverDistance = 18;
    std::string screamSound = "scream";

    void start() override;
    void update() override;
    /// True once a leg wound slowed it.
    bool limping() const { return limping_; }
    /// The wounds it reacted to.
    int wounds() const { return wounds_; }

    static void describe(qs::TypeBuilder<WoundReaction>& t);

private:
    void react(DamageManager& dm);
    void stagger(float dt);
    qs::Ref<DamageManager> hp_;
    qs::Ref<qs::Transform> look_;
    qs::Quat lookRest_{};
    int lastHp_ = 0;
    int wounds_ = 0;
    bool limping_ = false;
    float staggerAge_ = -1;
    qs::Vec3 push_{};
};

class Footsteps : public qs::Behaviour {
public:
    /// Metres of one step, and how near the listener a step is still heard.
    float stride = 0.8f;
    float hearing = 25;
    std::string clip = "footstep";

    void start() override;
    void update() override;
    static void describe(qs::TypeBuilder<Footsteps>& t);

private:
    qs::Vec3 last_{};
    float walked_ = 0;
};
