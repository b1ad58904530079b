/*
 * Turns a calm civilian into a fleeing one. Each frame `update` looks at the mission's `FirstFire`
 * flag and then asks `heardTheShot`, which compares the game clock with the shot's travel time and
 * screams once. From then on the flight settings are applied again every frame.
 */
#include "characters/CivilianController.h"

#include "mission/GamePlay.h"

#include "shooting/Gun.h"

#include "audio/SoundScape.h"
#include "core/Runtime.h"

#include "anim/Animator.h"
#include "nav/NavMeshAgent.h"

void CivilianController::start() {
    // Lets `heardTheShot` tell a shot of this mission from a report left by an earlier one.
    startTime_ = gameObject().runtime().time().time;
    if (qs::Animator* a = animator.get(); a && isRun) a->setSpeed(AnimSpeed);
}

bool CivilianController::heardTheShot() {
    if (heard_) return true;
    const qs::kit::ShotReport& report = qs::kit::Gun::lastReport();
    qs::Runtime& rt = gameObject().runtime();
    // Without a shot of this mission (the trigger pulled offline, a wound raising the alarm) there is no
    // report to wait for; a shot's report reaches the civilian at the speed of sound.
    if (report.serial == 0 || report.time < startTime_)
        heard_ = true;
    else
        heard_ = rt.time().time + 1e-9 >= report.time + qs::distance(report.origin, transform().position()) /
                                                            qs::SoundScape::kSpeedOfSound;
    // Reached with `heard_` true only once, because later calls return at the top. A shot fired at
    // time 10 from 171.5 m away is heard at 10.5.
    if (heard_) qs::SoundScape::of(rt).play(screamSound, transform().position() + qs::Vec3{0, 1.6f, 0}, 1, 8);
    return heard_;
}

void CivilianController::update() {
    GamePlay* mission = GamePlay::instance.get();
    // `heardTheShot` must come last: asked before `FirstFire`, it would find no report, take that
    // as heard and scream at once.
    if (!mission || !mission->FirstFire || !heardTheShot()) return;
    if (qs::NavMeshAgent* a = agent.get()) {
        a->setEnabled(true);
        if (NavController* nav = navController.get()) nav->setEnabled(true);
    }
    if (PatrolBehavior* patrol = patrolBehavior.get()) {
        // Repeated each frame because the patrol sets "IsRun" to false when it pauses at a
        // waypoint.
        patrol->patrolWalkSpeed = 2;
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
        .field("isRun", &CivilianController::isRun)
        .field("screamSound", &CivilianController::screamSound);
}
