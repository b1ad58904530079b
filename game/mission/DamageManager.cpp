/*
 * Takes hits off a character's hit points and carries out its death in two stages. ApplyDamage
 * records the hit and, in the form with a body-part code, reports the kill at once; the body swap
 * and removal wait for the next update, which sees hp at or below zero. The last hit's distance
 * and code are kept in fields because the later stage needs them for scoring.
 */
#include "mission/DamageManager.h"

#include "mission/EventManager.h"
#include "mission/ScoreManager.h"

#include "core/Log.h"
#include "core/Random.h"
#include "core/Runtime.h"

namespace {

/// Gives each part of `copy` the local pose of the part of `source` with the same path.
void copyPose(const qs::Transform& source, qs::Transform& copy) {
    copy.setLocalPosition(source.localPosition());
    copy.setLocalRotation(source.localRotation());
    // Parts are matched by name, level by level. A part with no namesake keeps its template pose,
    // and so does everything below it.
    for (qs::Transform* child : copy.children())
        if (qs::Transform* match = source.find(child->gameObject().name())) copyPose(*match, *child);
}

} // namespace

bool DamageManager::damage(int amount, qs::Vec3 velosity, qs::GameObject* hit, float distance, int suffix) {
    if (hp <= 0) return true; // the dead take no damage and are not reported again
    lastVelocity = velosity;
    lastHitObject = hit;
    deadsuffix = suffix;
    distancedamage = distance;
    // The points may go below zero: 30 less a hit of 40 leaves -10, which counts as dead like 0.
    hp -= amount;
    return hp <= 0;
}

bool DamageManager::ApplyDamage(int amount, qs::Vec3 velosity, qs::GameObject* hit, float distance,
                                int suffix) {
    // damage also answers true for the already dead, so without this check each further hit on a
    // corpse would report the kill again.
    if (hp <= 0) return true;
    if (!damage(amount, velosity, hit, distance, suffix)) return false;
    reportKill(suffix);
    return true;
}

bool DamageManager::ApplyDamage(int amount, qs::Vec3 velosity, qs::GameObject* hit, float distance) {
    // Passing the current code back in leaves deadsuffix as the last coded hit set it.
    return damage(amount, velosity, hit, distance, deadsuffix);
}

void DamageManager::reportKill(int suffix) {
    const std::string& tag = gameObject().tag();
    if (tag == "civilian") {
        if (EventManager* hub = EventManager::instance.get()) hub->CivilianKilled.invoke();
        qs::log::info("You KIlled Civilain");
    } else if (tag == "Enemy") {
        // distancedamage already holds the fatal shot's distance, because damage stores it before
        // the kill is reported.
        if (ScoreManager* score = ScoreManager::instance.get())
            score->AddScore(GiveScore, distancedamage, suffix);
        if (EventManager* hub = EventManager::instance.get()) hub->EnemyKilled.invoke();
    } else if (tag == "Player") {
        qs::log::info("Player Died");
    }
}

void DamageManager::update() {
    if (hp <= 0) Dead(deadsuffix);
}

void DamageManager::Dead(int suffix) {
    qs::Runtime& rt = gameObject().runtime();
    qs::Transform& body = transform();
    if (!deadbody.empty()) {
        // One body needs no draw (the game's one generator keeps its sequence for what follows).
        const auto& pick =
            deadbody.size() == 1
                ? deadbody[0]
                : deadbody[static_cast<std::size_t>(qs::random::range(0, static_cast<int>(deadbody.size())))];
        if (qs::GameObject* tmpl = pick.get()) {
            qs::GameObject* corpse = rt.instantiate(*tmpl, body.position(), body.rotation());
            // The root already has the character's position and rotation from instantiate, so only
            // the parts below it take over the pose, which makes the body start as the character
            // stood.
            for (qs::Transform* part : corpse->transform().children())
                if (qs::Transform* match = body.find(part->gameObject().name())) copyPose(*match, *part);
            // A template kept switched off inside the character comes to life as the body.
            corpse->setActive(true);
            rt.destroy(corpse, DeadBodyLifeTime);
            body_ = qs::Ref<qs::GameObject>(corpse);
        }
    }
    // The delayed removal leaves the object in existence for a second, while switching it off
    // takes it out of play now and keeps update from running the death again.
    rt.destroy(&gameObject(), 1.0);
    gameObject().setActive(false);
    if (!IsPlayer) AfterDead(suffix);
}

void DamageManager::AfterDead(int suffix) {
    if (ScoreManager* score = ScoreManager::instance.get())
        score->AddScore(GiveScore, distancedamage, suffix);
}

void DamageManager::describe(qs::TypeBuilder<DamageManager>& t) {
    t.field("hp", &DamageManager::hp)
        .field("GiveScore", &DamageManager::GiveScore)
        .field("distancedamage", &DamageManager::distancedamage)
        .field("deadsuffix", &DamageManager::deadsuffix)
        .field("IsPlayer", &DamageManager::IsPlayer)
        .field("deadbody", &DamageManager::deadbody)
        .field("DeadBodyLifeTime", &DamageManager::DeadBodyLifeTime);
}
