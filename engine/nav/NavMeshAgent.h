#pragma once
// A navigation agent: walks its object over the scene's navigation mesh toward a destination. The navigation
// world of its runtime (one crowd per scene, see NavWorld.h) steps every running agent in the physics phase
// of the frame and writes the object's position, and its rotation toward the velocity at `angularSpeed`. A
// switched-off agent leaves its transform alone; without a loaded mesh an agent stays where it is.

#include "core/Component.h"
#include "core/Math.h"

namespace qs {

class NavWorld;

class NavMeshAgent final : public Component {
public:
    /// Top speed in metres per second.
    float speed = 3.5f;
    /// How fast the object turns toward its velocity, in degrees per second.
    float angularSpeed = 120;
    /// Metres per second squared, to speed up and to brake.
    float acceleration = 8;
    /// The agent stops when it is this close to its destination (along its path).
    float stoppingDistance = 0;
    float radius = 0.5f;
    float height = 2.0f;

    NavMeshAgent();
    ~NavMeshAgent() override;

    /// Sends the agent toward `point`, or the nearest point of the mesh within the world's search box around
    /// it. False (with a log line) when no point of the mesh lies within the box or no mesh is loaded; the
    /// old destination then stays.
    bool setDestination(Vec3 point);
    /// The point the agent walks to (on the mesh); its own position while it has none.
    Vec3 destination() const;
    /// Distance along the path from the agent to its end; 0 without a path.
    float remainingDistance() const;
    /// True while the agent has a path to follow (a partial one counts).
    bool hasPath() const;
    /// True while the path to a new destination is still being searched.
    bool pathPending() const;
    /// True when the agent's path ends short of its destination (the destination cannot be reached).
    bool pathPartial() const;
    /// Brakes to a stop and stays, keeping the destination; `resume` walks on.
    void stop();
    void resume();
    bool isStopped() const { return stopped_; }
    /// Drops the path and destination.
    void resetPath();
    /// Moves the agent to the mesh point nearest `point` at once (no walking). False, leaving it where it
    /// was, when no point of the mesh lies within the search box.
    bool warp(Vec3 point);
    /// The agent's current velocity (zero when it is not on a mesh).
    Vec3 velocity() const;
    /// True while the agent stands on a loaded mesh and is stepped by the crowd.
    bool isOnNavMesh() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void describe(TypeBuilder<NavMeshAgent>& t);

private:
    friend class NavWorld;
    void stopOperation() { stop(); }
    void resumeOperation() { resume(); }
    void setDestinationOperation(Vec3 point) { setDestination(point); }
    void warpOperation(Vec3 point) { warp(point); }

    // Kept by the agent so that it survives leaving and rejoining a crowd.
    Vec3 destination_{};
    bool hasDestination_ = false;
    bool stopped_ = false;
    bool arrived_ = false; // within the stopping distance of the destination; the crowd holds it still
    // Crowd state, owned by the navigation world while the agent runs.
    NavWorld* world_ = nullptr;
    int crowdIndex_ = -1;
    Vec3 written_{}; // the position last written to the transform: a different one means a teleport
};

/// Registers the navigation component types (NavMeshAgent, NavMeshModifier) so that scene files can name
/// them.
void registerNavTypes();

} // namespace qs
