/*
 * Hands an agent's calls on to the navigation world it has joined, and keeps the destination and
 * stopped flag on the agent itself. onEnable joins a world; onDisable, onDestroy and the
 * destructor leave it. Each use is guarded by `world_`, which this code reads but does not set:
 * without a world, the queries give zero or false, while stop, resume and resetPath still change
 * the agent's own flags.
 */
#include "nav/NavMeshAgent.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Transform.h"
#include "nav/NavMeshModifier.h"
#include "nav/NavWorld.h"

namespace qs {

NavMeshAgent::NavMeshAgent() = default;

NavMeshAgent::~NavMeshAgent() {
    // The runtime removes objects without calls when it goes; leave the world here then.
    if (world_) world_->removeAgent(*this);
}

void NavMeshAgent::onEnable() {
    // A runtime may have no navigation world; the agent then stays outside, and later calls find
    // `world_` null.
    if (NavWorld* w = NavWorld::of(gameObject().runtime())) w->addAgent(*this);
}

void NavMeshAgent::onDisable() {
    if (world_) world_->removeAgent(*this);
}

void NavMeshAgent::onDestroy() {
    if (world_) world_->removeAgent(*this);
}

bool NavMeshAgent::setDestination(Vec3 point) {
    if (!world_ || !world_->hasMesh()) {
        log::warning(
            "navigation: " + gameObject().name() + " cannot walk: " +
            (world_ ? "no navigation mesh is loaded" : "the agent is not running in a navigation world"));
        return false;
    }
    return world_->requestMove(*this, point);
}

Vec3 NavMeshAgent::destination() const {
    return hasDestination_ ? destination_ : transform().position();
}

float NavMeshAgent::remainingDistance() const {
    return world_ ? world_->remainingDistance(*this) : 0.0f;
}

bool NavMeshAgent::hasPath() const {
    return world_ && world_->agentHasPath(*this);
}

bool NavMeshAgent::pathPending() const {
    return world_ && world_->agentPathPending(*this);
}

bool NavMeshAgent::pathPartial() const {
    return world_ && world_->agentPathPartial(*this);
}

void NavMeshAgent::stop() {
    // Set before the call, because applyTarget is given nothing but the agent to work from.
    stopped_ = true;
    if (world_) world_->applyTarget(*this);
}

void NavMeshAgent::resume() {
    stopped_ = false;
    if (world_) world_->applyTarget(*this);
}

void NavMeshAgent::resetPath() {
    // Only the flag is cleared. The old point stays in `destination_`, and destination() passes
    // over it while the flag is false.
    hasDestination_ = false;
    if (world_) world_->applyTarget(*this);
}

bool NavMeshAgent::warp(Vec3 point) {
    if (!world_ || !world_->hasMesh()) {
        log::warning("navigation: " + gameObject().name() + " cannot warp: no navigation mesh is loaded");
        return false;
    }
    return world_->warpAgent(*this, point);
}

Vec3 NavMeshAgent::velocity() const {
    return world_ ? world_->agentVelocity(*this) : Vec3{};
}

bool NavMeshAgent::isOnNavMesh() const {
    // Outside a crowd the index is -1; 0 is a valid place in one.
    return crowdIndex_ >= 0;
}

// setDestination and warp are registered through wrappers that drop their bool, so a call by name
// gets no result back.
void NavMeshAgent::describe(TypeBuilder<NavMeshAgent>& t) {
    t.field("speed", &NavMeshAgent::speed)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .operation("setDestination", &NavMeshAgent::setDestinationOperation)
        .operation("warp", &NavMeshAgent::warpOperation)
        .operation("stop", &NavMeshAgent::stopOperation)
        .operation("resume", &NavMeshAgent::resumeOperation)
        .operation("resetPath", &NavMeshAgent::resetPath);
}

// Has to run before loading a scene that names these types.
void registerNavTypes() {
    TypeRegistry::global().add<NavMeshAgent>();
    TypeRegistry::global().add<NavMeshModifier>();
}

} // namespace qs
