/*
 * Enters the character behaviours, and the plain structs that hold walker routes, in the one
 * global type registry.
 */
#include "characters/CharactersTypes.h"

#include "characters/BroadcastOnDestroy.h"
#include "characters/CivilianController.h"
#include "characters/CourierDrone.h"
#include "characters/Enemy.h"
#include "characters/EnemySpawner.h"
#include "characters/GeneratePoints.h"
#include "characters/NavController.h"
#include "characters/PatrolBehavior.h"
#include "characters/SmallMotion.h"
#include "characters/WoundReaction.h"

void registerCharactersTypes() {
    auto& r = qs::TypeRegistry::global();
    r.add<Enemy>();
    r.add<EnemySpawner>();
    r.add<PatrolBehavior>();
    r.add<WalkHandle>();
    // This and the next two are plain data, not behaviours: `GeneratePoints` holds lists of
    // `ObjectRoot` and `PositionPoints`, and each `ObjectRoot` holds a list of `WalkPoints`.
    r.add<WalkPoints>();
    r.add<ObjectRoot>();
    r.add<PositionPoints>();
    r.add<GeneratePoints>();
    r.add<NavController>();
    r.add<CivilianController>();
    r.add<idletorun>();
    r.add<movertoward>();
    r.add<rotate>();
    r.add<AnimController>();
    r.add<BroadcastOnDestroy>();
    r.add<CourierDrone>();
    r.add<DroneGunner>();
    r.add<WoundReaction>();
    r.add<Footsteps>();
}
