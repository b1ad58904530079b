#pragma once
// Steers the navigation agent of its object toward a target transform, renewing the path only when the
// target has moved more than a unit from the agent's destination, and opens "drop" volumes it walks into.

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "nav/NavMeshAgent.h"

class NavController : public qs::Behaviour {
public:
    /// Where to go; set in the scene or by the walker generator.
    qs::Ref<qs::Transform> target;
    /// The agent's destination as last read or set.
    qs::Vec3 destination{};
    qs::Ref<qs::NavMeshAgent> agent;

    void onEnable() override;
    void update() override;
    /// A "drop" volume switches on its first child.
    void onTriggerEnter(qs::Collider& other) override;

    static void describe(qs::TypeBuilder<NavController>& t);

private:
    /// Where a destination was refused (off the mesh), so that the refusal is not asked again each frame.
    qs::Vec3 refusedAt_{};
    bool refused_ = false;
};
