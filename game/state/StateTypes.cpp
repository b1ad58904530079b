/*
 * Makes the state types known to the type registry and the `Global` flags reachable by name,
 * handing over their addresses.
 */
#include "state/StateTypes.h"

#include "state/CarData.h"
#include "state/GameData.h"
#include "state/Global.h"
#include "state/SingltonClass.h"

#include "core/StaticFields.h"
#include "core/TypeRegistry.h"

void registerStateTypes() {
    // Parts come before what contains them: gun entries, then the record, then its holder.
    qs::TypeRegistry::global().add<CarData>();
    qs::TypeRegistry::global().add<GameData>();
    qs::TypeRegistry::global().add<SingltonClass>();

    auto& statics = qs::StaticFields::global();
    statics.add("Global.genObjs", &Global::genObjs);
    statics.add("Global.isPause", &Global::isPause);
    statics.add("Global.isGameOver", &Global::isGameOver);
    statics.add("Global.isSuccess", &Global::isSuccess);
    statics.add("Global.isActionCam", &Global::isActionCam);
}
