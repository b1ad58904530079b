/*
 * Turns a one-second timer into a limited supply of walkers. Each tick checks the global game
 * flags and the limit on living walkers, draws a spawn point and a template independently, and
 * configures whichever of the navigation, patrol and walk components the copy carries. `aliveObjs`
 * rises with each copy and falls when a matching report arrives, which makes room for the next.
 * `totalObjs2Gen` counts the draws and finally cancels the timer.
 */
#include "characters/GeneratePoints.h"

#include "characters/NavController.h"
#include "characters/PatrolBehavior.h"

#include "state/Global.h"

#include "core/Log.h"
#include "core/Random.h"
#include "core/Runtime.h"

void WalkPoints::describe(qs::TypeBuilder<WalkPoints>& t) {
    t.field("points", &WalkPoints::points);
}

void ObjectRoot::describe(qs::TypeBuilder<ObjectRoot>& t) {
    t.field("walkPoints", &ObjectRoot::walkPoints)
        .field("targetPos", &ObjectRoot::targetPos)
        .field("generatePoint", &ObjectRoot::generatePoint)
        .field("angle", &ObjectRoot::angle);
}

void PositionPoints::describe(qs::TypeBuilder<PositionPoints>& t) {
    t.field("points", &PositionPoints::points);
}

void GeneratePoints::awake() {
    invokeRepeating("WalkAndRun", 0, 1);
}

namespace {

/// The points of a route drawn at random from `routes`; empty when there is none.
std::vector<qs::Ref<qs::Transform>> drawRoute(const std::vector<WalkPoints>& routes) {
    // The early return keeps an empty list from being indexed. A spawn point without routes thus
    // gives its walker an empty route, on which it stands still.
    if (routes.empty()) return {};
    return routes[static_cast<std::size_t>(qs::random::range(0, static_cast<int>(routes.size())))].points;
}

} // namespace

void GeneratePoints::WalkAndRun() {
    // A tick skipped here or at the cap counts nothing and leaves the timer running, so generation
    // resumes on a later tick.
    if (!Global::genObjs || Global::isPause || Global::isGameOver || Global::isSuccess) return;
    if (aliveObjs >= maxObsAtATime) return;
    if (objectRoot.empty() || generateObjects.empty()) {
        // Nothing to draw from: the generator can never make a walker.
        if (!warnedEmpty_)
            qs::log::error("walker generator '" + gameObject().name() + "' has no " +
                           (objectRoot.empty() ? "spawn points" : "templates"));
        warnedEmpty_ = true;
        return;
    }
    // Counted before the copy is made, so a draw that hits a missing template or place also uses
    // up one of the `TotalObjectGen` attempts.
    ++totalObjs2Gen;
    const ObjectRoot& spot =
        objectRoot[static_cast<std::size_t>(qs::random::range(0, static_cast<int>(objectRoot.size())))];
    const qs::Ref<qs::GameObject>& pick = generateObjects[static_cast<std::size_t>(
        qs::random::range(0, static_cast<int>(generateObjects.size())))];

    qs::GameObject* tmpl = pick.get();
    qs::Transform* at = spot.generatePoint.get();
    if (tmpl && at) {
        qs::GameObject* copy = gameObject().runtime().instantiate(*tmpl, at->position(), at->rotation());
        copy->setActive(true);
        if (auto* nav = copy->getComponent<NavController>()) nav->target = spot.targetPos;
        if (auto* patrol = copy->getComponent<PatrolBehavior>()) {
            // The patrol's `onEnable` resets its index and timer but not `walkPoints`, so a route
            // assigned after activation is kept.
            patrol->walkPoints = drawRoute(spot.walkPoints);
            // Draws 0 or 1, so about half of the patrols run.
            const bool run = qs::random::range(0, 2) == 1;
            patrol->patrolWalkAnimationList = run ? runAnimationList : walkAnimationList;
            patrol->patrolWalkSpeed = run ? runSpeed : walkSpeed;
            patrol->isRunnign = run;
        }
        if (auto* walker = copy->getComponent<WalkHandle>()) {
            walker->patrolPoints = drawRoute(spot.walkPoints);
            // This component draws its own route and takes the walking speed even when the patrol
            // above drew a run.
            walker->patrolWalkSpeed = walkSpeed;
            walker->setEnabled(true);
        }
        ++aliveObjs;
    } else {
        qs::log::error("walker generator '" + gameObject().name() +
                       "': " + (tmpl ? "a spawn point has no place" : "a template is missing"));
    }
    // With the default of 3, the third attempt that gets past the checks cancels the timer.
    if (totalObjs2Gen >= TotalObjectGen) cancelInvoke("WalkAndRun");
}

void GeneratePoints::ObjDestroyed(std::string parm) {
    // Reports carrying another identifier must not free a place here.
    if (parm == objId) --aliveObjs;
}

void GeneratePoints::describe(qs::TypeBuilder<GeneratePoints>& t) {
    t.field("generateObjects", &GeneratePoints::generateObjects)
        .field("objId", &GeneratePoints::objId)
        .field("maxObsAtATime", &GeneratePoints::maxObsAtATime)
        .field("totalObjs2Gen", &GeneratePoints::totalObjs2Gen)
        .field("TotalObjectGen", &GeneratePoints::TotalObjectGen)
        .field("positionPoints", &GeneratePoints::positionPoints)
        .field("objectRoot", &GeneratePoints::objectRoot)
        .field("walkSpeed", &GeneratePoints::walkSpeed)
        .field("walkAnimationList", &GeneratePoints::walkAnimationList)
        .field("runSpeed", &GeneratePoints::runSpeed)
        .field("runAnimationList", &GeneratePoints::runAnimationList)
        .field("aliveObjs", &GeneratePoints::aliveObjs)
        .operation("WalkAndRun", &GeneratePoints::WalkAndRun)
        .operation("ObjDestroyed", &GeneratePoints::ObjDestroyed);
}
