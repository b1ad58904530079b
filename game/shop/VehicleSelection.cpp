#include "shop/VehicleSelection.h"

void registerShopTypes() {
    qs::TypeRegistry::global().add<VehicleSelection>();
}
