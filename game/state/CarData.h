#pragma once
// One gun's entry in the progress record: whether the player owns it and how many of each upgrade it has.

#include "core/TypeRegistry.h"

#include <cstdint>

class CarData {
public:
    std::int32_t GunId = 0; ///< stored; the game neither reads nor changes it
    std::int32_t Damageupgradecount = 0;
    std::int32_t clipsizeupgradecount = 0;
    std::int32_t AmmoPackupgradeCount = 0;
    std::int32_t ZoomupgradeCount = 0;
    std::int32_t Stabilityupgradecount = 0;
    std::int32_t Rangeupgradecount = 0;
    std::int32_t Reloadtimeupgradecount = 0;
    /// The player owns the gun; set by a purchase, never cleared.
    bool unlocked = false;

    bool operator==(const CarData&) const = default;

    /// The fields in declaration order, which is also their order in the save file.
    static void describe(qs::TypeBuilder<CarData>& t) {
        t.field("GunId", &CarData::GunId)
            .field("Damageupgradecount", &CarData::Damageupgradecount)
            .field("clipsizeupgradecount", &CarData::clipsizeupgradecount)
            .field("AmmoPackupgradeCount", &CarData::AmmoPackupgradeCount)
            .field("ZoomupgradeCount", &CarData::ZoomupgradeCount)
            .field("Stabilityupgradecount", &CarData::Stabilityupgradecount)
            .field("Rangeupgradecount", &CarData::Rangeupgradecount)
            .field("Reloadtimeupgradecount", &CarData::Reloadtimeupgradecount)
            .field("unlocked", &CarData::unlocked);
    }
};
