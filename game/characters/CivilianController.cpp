/*
 * Polls the mission each frame and, while its FirstFire flag is set, puts the civilian into
 * flight. The settings are written again on every such frame, so a change made elsewhere to the
 * walk speed or the IsRun flag is overwritten.
 */
#include "characters/CivilianController.h"

#include "mission/GamePlay.h"

#include "anim/Animator.h"
#include "nav/NavMeshAgent.h"

void CivilianController::start() {
    if (qs::Animator* a = animator.get(); a && isRun) a->setSpeed(AnimSpeed);
}

void CivilianController::update() {
    GamePlay* mission = GamePlay::instance.get();
    // Without a live mission the civilian stays calm.
    if (!mission || !mission->FirstFire) return;
    if (qs::NavMeshAgent* a = agent.get()) {
        a->setEnabled(true);
        // Switched on only together with an agent; with no agent linked, the NavController is left
        // as it is.
        if (NavController* nav = navController.get()) nav->setEnabled(true);
    }
    if (PatrolBehavior* patrol = patrolBehavior.get()) {
        patrol->patrolWalkSpeed = 2;
        // The run animation depends on a linked patrol, so an animator alone does not start it.
        if (qs::Animator* a = animator.get()) {
            a->setBool("IsRun", true);
            a->setSpeed(AnimSpeed);
        }
    }
}

void CivilianController::describe(qs::TypeBuilder<CivilianController>& t) {
    t.field("animator", &CivilianController::animator)
        .field("AnimSpeed", &CivilianController::AnimSpeed)
        .field("agent", &CivilianController::agent)
        .field("navController", &CivilianController::navController)
        .field("patrolBehavior", &CivilianController::patrolBehavior)
        .field("isRun", &CivilianController::isRun);
}
