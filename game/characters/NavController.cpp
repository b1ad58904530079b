/*
 * Runs a small per-frame loop around the navigation agent: switch it on, look it up again, read
 * its destination and replace that only when the target is far enough from it. The last requested
 * point and whether it was refused are remembered to keep failed requests from repeating. The
 * trigger handler is independent of the steering.
 */
#include "characters/NavController.h"

#include "nav/NavMeshAgent.h"
#include "physics/Collider.h"

// NavController --------------------------------------------------------------------------------------------

void NavController::onEnable() {
    agent = gameObject().getComponent<qs::NavMeshAgent>();
    if (qs::NavMeshAgent* a = agent.get()) destination = a->destination();
}

void NavController::update() {
    // Happens even without a target; `PatrolBehavior` stops stepping an object whose agent is
    // active.
    if (qs::NavMeshAgent* a = agent.get()) a->setEnabled(true);
    agent = gameObject().getComponent<qs::NavMeshAgent>();
    qs::NavMeshAgent* a = agent.get();
    qs::Transform* goal = target.get();
    if (!a || !goal) return;
    destination = a->destination();
    const qs::Vec3 wanted = goal->position();
    // A target 0.8 units from the destination keeps the current path; at 1.5 a new one is
    // requested.
    if (qs::distance(destination, wanted) <= 1) return;
    // A target the mesh cannot reach is asked for once, not on every frame, until it moves on.
    if (refused_ && qs::distance(refusedAt_, wanted) <= 1) return;
    destination = wanted;
    refused_ = !a->setDestination(wanted);
    refusedAt_ = wanted;
}

void NavController::onTriggerEnter(qs::Collider& other) {
    qs::GameObject& volume = other.gameObject();
    if (!volume.compareTag("drop")) return;
    if (qs::Transform* first = volume.transform().child(0)) first->gameObject().setActive(true);
}

void NavController::describe(qs::TypeBuilder<NavController>& t) {
    t.field("target", &NavController::target)
        .field("destination", &NavController::destination)
        .field("agent", &NavController::agent);
}
