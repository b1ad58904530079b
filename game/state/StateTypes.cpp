#include "state/StateTypes.h"

#include "state/CarData.h"
#include "state/GameData.h"
#include "state/SingltonClass.h"

#include "core/TypeRegistry.h"

void registerStateTypes() {
    qs::TypeRegistry::global().add<CarData>();
    qs::TypeRegistry::global().add<GameData>();
    qs::TypeRegistry::global().add<SingltonClass>();
}
