#pragma once
// A civilian: calm until the player's first shot, then it switches on its navigation agent and its
// `NavController` and makes its patrol run, on every frame from then on.

#include "anim/Animator.h"
#include "characters/NavController.h"
#include "characters/PatrolBehavior.h"
#include "nav/NavMeshAgent.h"

/// A civilian: calm until the player's first shot, then it switches on its navigation agent and its
/// `NavController` and makes its patrol run.
class CivilianController : public qs::Behaviour {
public:
    qs::Ref<qs::Animator> animator;
    /// Playback speed of the animation controller while fleeing.
    float AnimSpeed = 2;
    qs::Ref<qs::NavMeshAgent> agent;
    qs::Ref<NavController> navController;
    qs::Ref<PatrolBehavior> patrolBehavior;
    /// Sets the playback speed already when the scene starts.
    bool isRun = false;

    void start() override;
    void update() override;

    static void describe(qs::TypeBuilder<CivilianController>& t);
};
