/*
 * Adds the shooting kit's component types to the global type registry; this must run before a
 * scene that names them is loaded, and a new type needs its own line.
 */
#include "shooting/ShootingTypes.h"

#include "shooting/Bullet.h"
#include "shooting/BulletCamera.h"
#include "shooting/FireControl.h"
#include "shooting/Gun.h"
#include "shooting/HitReceiver.h"
#include "shooting/Surface.h"
#include "shooting/Wind.h"

namespace qs::kit {

void registerShootingTypes() {
    auto& r = TypeRegistry::global();
    r.add<Gun>();
    r.add<Bullet>();
    r.add<HitReceiver>();
    r.add<Surface>();
    r.add<FireControl>();
    r.add<BulletCamera>();
    r.add<FollowCamera>();
    r.add<EnemySoldier>();
    r.add<Wind>();
    r.add<WindFlag>();
}

} // namespace qs::kit
