#pragma once
// Small scripted motions of mission scenes: a runner that starts walking toward the scene's "target" some
// seconds into the mission and runs once the player has fired (`idletorun`), a mover that heads straight for
// the "target" (`movertoward`), a spinner (`rotate`) and a forward obstacle probe that raises the animation
// flag "hardleDetect" (`AnimController`).

#include "anim/Animator.h"
#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "physics/Layers.h"

class idletorun : public qs::Behaviour {
public:
    /// Where to go: the object tagged "target", taken when the scene starts.
    qs::Ref<qs::Transform> target;
    /// Running speed, units per second.
    float speed = 0;
    /// Walking speed, units per second.
    float walkspeed = 0;

    void start() override;
    /// Before the first shot: a walk step 15 s later for each frame; after it: a run step.
    void update() override;
    /// One walk step toward the target.
    void walk();

    static void describe(qs::TypeBuilder<idletorun>& t);

private:
    qs::Ref<qs::Animator> animator_;
};

class movertoward : public qs::Behaviour {
public:
    qs::Ref<qs::Transform> target;
    float speed = 0;

    void start() override;
    void update() override;

    static void describe(qs::TypeBuilder<movertoward>& t);
};

class rotate : public qs::Behaviour {
public:
    /// Degrees per frame about the object's own z axis (not scaled by the frame time).
    float speed = 0;
    bool StartRotate = false;

    /// Spinning begins one second after each switch-on.
    void onEnable() override;
    void update() override;
    void rotatestart();

    static void describe(qs::TypeBuilder<rotate>& t);
};

class AnimController : public qs::Behaviour {
public:
    qs::Ref<qs::Animator> animator;
    /// Origin of the probe.
    qs::Ref<qs::Transform> seePoint;
    /// Layers the probe can hit.
    qs::LayerMask mask = qs::kDefaultRaycastLayers;

    /// Probes 5 units ahead; a hit raises "hardleDetect" and lowers it 5 s later.
    void update() override;
    void AnimSetBool();

    static void describe(qs::TypeBuilder<AnimController>& t);

private:
    qs::Ref<qs::GameObject> lastLogged_;
};
