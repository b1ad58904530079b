/*
 * Adds the content behaviours to the global type registry, right after the asset types have been
 * registered.
 */
#include "content/AssetBundlescene.h"
#include "content/DLC.h"
#include "content/UnityDLC.h"

#include "core/TypeRegistry.h"

void registerContentTypes() {
    qs::assets::registerTypes();
    auto& types = qs::TypeRegistry::global();
    types.add<UnityDLC>();
    types.add<DLC>();
    types.add<AssetBundlescene>();
    types.add<showdlc>();
    types.add<buttonpress>();
}
