#pragma once
// The walker generator: once a second it copies one of its template characters at one of its spawn points
// and hands the copy a waypoint route (for its patrol) and a run target (for its navigation), keeping at most
// `maxObsAtATime` alive and stopping after `TotalObjectGen`. Walkers are reported gone by name through
// `ObjDestroyed` (a template's `BroadcastOnDestroy` does it).

#include "core/Behaviour.h"
#include "core/GameObject.h"

#include <string>
#include <vector>

/// A route: waypoints in order.
struct WalkPoints {
    std::vector<qs::Ref<qs::Transform>> points;
    static void describe(qs::TypeBuilder<WalkPoints>& t);
};

/// A spawn point with the routes that start there and the place to run to.
struct ObjectRoot {
    std::vector<WalkPoints> walkPoints;
    qs::Ref<qs::Transform> targetPos;
    qs::Ref<qs::Transform> generatePoint;
    /// Not read.
    qs::Quat angle{};
    static void describe(qs::TypeBuilder<ObjectRoot>& t);
};

/// A list of transforms held with the generator.
struct PositionPoints {
    std::vector<qs::Ref<qs::Transform>> points;
    static void describe(qs::TypeBuilder<PositionPoints>& t);
};

class GeneratePoints : public qs::Behaviour {
public:
    std::vector<qs::Ref<qs::GameObject>> generateObjects;
    /// Identifier of this generator's walkers, compared by `ObjDestroyed`.
    std::string objId;
    int maxObsAtATime = 1;
    int totalObjs2Gen = 0;
    int TotalObjectGen = 3;
    std::vector<PositionPoints> positionPoints;
    std::vector<ObjectRoot> objectRoot;
    float walkSpeed = 1;
    std::vector<std::string> walkAnimationList;
    float runSpeed = 2.3f;
    std::vector<std::string> runAnimationList;
    int aliveObjs = 0;

    /// Starts the generation: `WalkAndRun` at once, then every second.
    void awake() override;
    /// One generation attempt.
    void WalkAndRun();
    /// One walker with identifier `parm` is gone.
    void ObjDestroyed(std::string parm);

    static void describe(qs::TypeBuilder<GeneratePoints>& t);

private:
    bool warnedEmpty_ = false;
};
