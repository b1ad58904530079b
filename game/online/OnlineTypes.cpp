#include "online/OnlineTypes.h"

#include "core/TypeRegistry.h"
#include "online/ServerDataManager.h"

void registerOnlineTypes() {
    qs::TypeRegistry::global().add<ServerDataManager>();
}
