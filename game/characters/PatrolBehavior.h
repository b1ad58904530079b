#pragma once
// A walker that visits its waypoints in order, pausing a random while at each one, and tells its animation
// controller to stop running when it pauses. It moves its object directly: each frame it points the object
// at the waypoint and steps it forward.

#include "core/Behaviour.h"
#include "core/GameObject.h"

#include "anim/Animator.h"
#include <string>
#include <vector>

class PatrolBehavior : public qs::Behaviour {
public:
    enum class PatrolBehaviorState { MovingToNextPatrolPoint = 0, WaitingForNextMove = 1 };

    qs::Ref<qs::Animator> animator;
    std::vector<qs::Ref<qs::Transform>> walkPoints;
    float patrolWalkSpeed = 1;
    /// Recorded for spawned walkers; the patrol does not read it.
    std::vector<std::string> patrolWalkAnimationList;
    float delayAtPatrolPointMin = 2;
    float delayAtPatrolPointMax = 5;
    PatrolBehaviorState patrolBehaviorState = PatrolBehaviorState::WaitingForNextMove;
    int patrolPointIndex = -1;
    float timeToWaitBeforeNextMove = -1;
    /// Recorded for spawned walkers; the patrol does not read it.
    bool isRunnign = false;
    /// After the last waypoint the patrol ends instead of starting over.
    bool stopOnLastPoint = false;

    /// Back to the start of the route, every time it is switched on.
    void onEnable() override;
    void update() override;

    /// World position of the current waypoint. Only valid while `hasDestination()`.
    qs::Vec3 GetCurrentDestination() const;
    /// True when the current waypoint index names a waypoint that exists.
    bool hasDestination() const;
    void ChooseNextDestination();
    /// Sets "IsRun" false on the animation controller.
    void PlayRandomIdleAnimation();
    void UpdateMovingToNextPatrolPoint();
    void UpdateWaitingForNextMove();

    static void describe(qs::TypeBuilder<PatrolBehavior>& t);
};

/// A near twin of the patrol without animation control: it may walk backwards toward its waypoints, it
/// loops for ever, and it turns its walker into a falling physics body once `enemy` is set.
class WalkHandle : public qs::Behaviour {
public:
    enum class PatrolBehaviorState { MovingToNextPatrolPoint = 0, WaitingForNextMove = 1 };

    std::vector<qs::Ref<qs::Transform>> patrolPoints;
    float patrolWalkSpeed = 2;
    float delayAtPatrolPointMin = 2;
    float delayAtPatrolPointMax = 5;
    PatrolBehaviorState patrolBehaviorState = PatrolBehaviorState::MovingToNextPatrolPoint;
    int patrolPointIndex = 0;
    float timeToWaitBeforeNextMove = -1;
    /// Once this refers to an object, the walker drops under physics and the walk stops.
    qs::Ref<qs::GameObject> enemy;
    /// true walks face first; false (the default) backs toward each waypoint.
    bool isFarword = false;

    /// Once, when created: heads for waypoint 0 at once (switching off and on resumes where it was).
    void awake() override;
    void update() override;

    qs::Vec3 GetCurrentDestination() const;
    bool hasDestination() const;
    void ChooseNextDestination();
    void UpdateMovingToNextPatrolPoint();
    void UpdateWaitingForNextMove();
    /// Switches on gravity of the walker's rigid body.
    void UseGravity();
    /// Plays `clip` once at `position` from a new object "Animal Hit", removed when the clip ends.
    void PlayAudioClipAnimalHit(const std::string& clip, qs::Vec3 position, float volume);

    static void describe(qs::TypeBuilder<WalkHandle>& t);
};
