/*
 * Spawning runs from the per-frame update, which passes a chain of gates: a player close enough, a
 * usable template, room below the cap, and enough time since the last spawn. Only then is a ground
 * point found and the template copied. The template for a spawn is drawn beforehand, at scene
 * start or right after the previous spawn, and waits in `indexSpawn`. The spawn list feeds the
 * recount that enforces the cap.
 */
#include "characters/EnemySpawner.h"

#include "physics/PhysicsWorld.h"

#include "core/Random.h"
#include "core/Runtime.h"

#include <cmath>

void EnemySpawner::drawTemplate() {
    indexSpawn = qs::random::range(0, static_cast<int>(Objectman.size()));
}

void EnemySpawner::start() {
    drawTemplate();
    timetemp = static_cast<float>(gameObject().runtime().time().realtimeSinceStartup);
}

void EnemySpawner::ObjectExistCheck() {
    ObjectsNumber = 0;
    for (const auto& copy : spawnList)
        if (copy) ++ObjectsNumber;
}

qs::Vec3 EnemySpawner::DetectGround(qs::Vec3 position) {
    qs::PhysicsWorld* world = qs::PhysicsWorld::of(gameObject().runtime());
    qs::RaycastHit hit;
    // The ray starts at the given height and goes down, so ground above that height is not found.
    if (world && world->raycast(position, -qs::Vec3::up(), hit, 1000)) return hit.point;
    return position;
}

void EnemySpawner::update() {
    qs::Runtime& rt = gameObject().runtime();
    const qs::Vec3 here = transform().position();
    const qs::Vec3 scale = transform().localScale();
    OnActive = false;
    if (PlayerEnter) {
        for (qs::GameObject* player : rt.findGameObjectsWithTag(PlayerTag))
            if (qs::distance(here, player->transform().position()) < scale.x) OnActive = true;
        if (!OnActive) return;
    } else {
        OnActive = true;
    }

    ObjectExistCheck();
    // An empty template list leaves no valid index whatever was drawn, so this check must come
    // before the indexing.
    const bool slotValid = indexSpawn >= 0 && indexSpawn < static_cast<int>(Objectman.size());
    qs::GameObject* tmpl = slotValid ? Objectman[static_cast<std::size_t>(indexSpawn)].get() : nullptr;
    if (!tmpl || ObjectsNumber >= MaxObject) return;

    const double now = rt.time().realtimeSinceStartup;
    if (!(now > static_cast<double>(timetemp) + TimeSpawn)) return;
    // The clock restarts before the copy is attempted, so an attempt that yields no copy also
    // waits out `TimeSpawn`.
    timetemp = static_cast<float>(now);
    // The box reaches half the scale each way, cut to whole units: a scale x of 25 gives 12.5,
    // then 12.
    const int h = static_cast<int>(std::trunc(scale.x * 0.5f));
    const int v = static_cast<int>(std::trunc(scale.z * 0.5f));
    const int dx = qs::random::range(-h, h);
    const int dz = qs::random::range(-v, v);
    const qs::Vec3 candidate{here.x + static_cast<float>(dx), here.y, here.z + static_cast<float>(dz)};
    const qs::Vec3 at = DetectGround(candidate);
    qs::GameObject* copy = rt.instantiate(*tmpl, at, qs::Quat::identity());
    if (copy) {
        copy->setActive(true);
        spawnList.push_back(copy);
    }
    drawTemplate();
}

void EnemySpawner::describe(qs::TypeBuilder<EnemySpawner>& t) {
    t.field("Objectman", &EnemySpawner::Objectman)
        .field("TimeSpawn", &EnemySpawner::TimeSpawn)
        .field("MaxObject", &EnemySpawner::MaxObject)
        .field("PlayerTag", &EnemySpawner::PlayerTag)
        .field("PlayerEnter", &EnemySpawner::PlayerEnter)
        .field("timetemp", &EnemySpawner::timetemp)
        .field("indexSpawn", &EnemySpawner::indexSpawn)
        .field("spawnList", &EnemySpawner::spawnList)
        .field("OnActive", &EnemySpawner::OnActive)
        .field("ObjectsNumber", &EnemySpawner::ObjectsNumber);
}
