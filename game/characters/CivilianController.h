#pragma once
// A civilian: calm until the player's first shot has been heard where it stands (the report travels at 343
// m/s), then it screams, switches on its navigation agent and its `NavController` and makes its patrol run,
// on every frame from then on.

#include "anim/Animator.h"
#include "characters/NavController.h"
#include "characters/PatrolBehavior.h"
#include "nav/NavMeshAgent.h"

#include <string>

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
    /// Heard once, where it stands, as it takes flight.
    std::string screamSound = "scream";

    void start() override;
    void update() override;

    static void describe(qs::TypeBuilder<CivilianController>& t);

private:
    /// True once the first shot's report has reached it (at once when there was no shot to hear).
    bool heardTheShot();
    double startTime_ = 0;
    bool heard_ = false;
};
