#pragma once
// Keeps a population of targets alive around a spot: while a player is within its radius it copies one of
// its templates every few seconds at a whole-unit offset inside its footprint, dropped onto the ground, until
// a cap of living copies is reached. Its local scale x is both the activation radius and the spawn box's
// width; its local scale z the box's depth.

#include "core/Behaviour.h"
#include "core/GameObject.h"

#include <string>
#include <vector>

class EnemySpawner : public qs::Behaviour {
public:
    /// Templates; one is picked at random for each spawn.
    std::vector<qs::Ref<qs::GameObject>> Objectman;
    /// Minimum seconds (engine time) between two spawns.
    float TimeSpawn = 3;
    /// Cap on living copies.
    int MaxObject = 10;
    std::string PlayerTag = "Player";
    /// Spawn only while a `PlayerTag` object is within the radius; false: always.
    bool PlayerEnter = true;
    /// Engine time of the last spawn (of the scene start before the first).
    float timetemp = 0;
    int indexSpawn = 0;
    /// Every copy made, in spawn order; removed copies stay as empty references.
    std::vector<qs::Ref<qs::GameObject>> spawnList;
    bool OnActive = false;
    int ObjectsNumber = 0;

    void start() override;
    void update() override;
    /// Recounts `ObjectsNumber` from `spawnList`.
    void ObjectExistCheck();
    /// The ground below `position`, or `position` itself when there is none within 1000 units.
    qs::Vec3 DetectGround(qs::Vec3 position);

    static void describe(qs::TypeBuilder<EnemySpawner>& t);

private:
    void drawTemplate();
};
