/*
 * Makes the component classes of the online services known to the global type registry, together
 * with the rewards types they work with.
 */
#include "online/OnlineTypes.h"

#include "online/APIManager.h"
#include "online/IntegrationTimedRewards.h"
#include "online/QurekaManager.h"
#include "online/ServerDataManager.h"
#include "online/Testadshude.h"
#include "rewards/TimedRewards.h"

#include "core/StaticFields.h"
#include "core/TypeRegistry.h"

void registerOnlineTypes() {
    qs::TypeRegistry& registry = qs::TypeRegistry::global();
    registry.add<ServerDataManager>();
    registry.add<APIManager>();
    registry.add<Testadshude>();
    registry.add<QurekaManager>();
    registry.add<IntegrationTimedRewards>();
    qs::kit::registerRewardsTypes();
    // A static member belongs to no instance, so it is registered by its full name in a separate
    // table.
    qs::StaticFields::global().add("APIManager.endPointUrl", &APIManager::endPointUrl);
}
