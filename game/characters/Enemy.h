#pragma once
// A free-roaming target: at random intervals it picks a random spot around the world origin and either runs
// toward it or stands idle, turns smoothly toward it, keeps to the ground under gravity through its character
// controller and plays a run or idle clip.

#include "core/Behaviour.h"
#include "core/GameObject.h"

#include "anim/Animation.h"
#include "physics/CharacterController.h"
#include <string>

class Enemy : public qs::Behaviour {
public:
    /// Multiplier of the built-in gravity of -90 units/s².
    float GravityMult = 1;
    /// Rate (per second) at which the move direction blends toward the wanted one.
    float Slip = 10;
    /// Vertical speed before scaling by `Speed` (negative is downward). Not reset on landing.
    float fallvelocity = 0;
    qs::Vec3 moveDirection{};
    /// The clip player; the one on this object when empty at scene start. May stay empty.
    qs::Ref<qs::Animation> animation;
    float Speed = 3;
    /// Half the side of the square around the world origin in which destinations are drawn.
    float PatolDistance = 200;
    float AiDelayMax = 10;
    float AiDelayMin = 1;
    qs::Vec3 targetPosition{};
    std::string RunPose = "Run";
    std::string IdlePose = "Idle";
    /// 0 runs toward the destination, 1 stands idle.
    int state = 0;
    /// Seconds left until the next decision; the first decision comes on the first frame.
    float timethink = 0;
    qs::Ref<qs::CharacterController> characterController;
    /// Extra length of the downward ground probe (the probe is this plus 0.1).
    float DistanceToGround = 0.1f;
    bool isGrounded = false;

    void start() override;
    void update() override;
    /// True when the character stands on something.
    bool GroundChecking();

    static void describe(qs::TypeBuilder<Enemy>& t);

private:
    /// The direction from the enemy to its destination in its own horizontal plane (zero when on it).
    qs::Vec3 towardTarget();
};
