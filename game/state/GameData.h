#pragma once
// The player's lasting progress: cash, diamonds, score, unlocked levels, the upgrade limits and one entry per
// gun. One live copy exists while the game runs, held by `SingltonClass::Instance`; screens change it in
// place and then save it with `SaveLoadManager::SaveData`.

#include "state/CarData.h"

#include "core/TypeRegistry.h"

#include <cstdint>
#include <vector>

class GameData {
public:
    /// Guns in the shop, and so entries in `carData`.
    static constexpr int carCount = 5;

    std::int32_t balance = 100; ///< cash
    std::int32_t Diamonds = 1;
    std::int32_t TotalScore = 0;
    /// Levels 1 to `levelsUnlocked` may be played.
    std::int32_t levelsUnlocked = 1;
    std::int32_t selectedCar = 0;        ///< stored; the game neither reads nor changes it
    std::int32_t DamageUpgradeCount = 0; ///< stored; the per-gun counters are the ones in use
    // Upgrade limits, the same for every gun; never changed by the game.
    std::int32_t maxclipsizeupgrade = 3;
    std::int32_t maxAmmoPackupgrade = 3;
    std::int32_t maxZoomupgrade = 3;
    std::int32_t maxDamageUpgrade = 3;
    std::int32_t maxStabilityUpgrade = 3;
    std::int32_t maxRangeUpgrade = 3;
    std::int32_t maxReloadTimeUpgrade = 3;
    /// One entry per gun, by gun index; always `carCount` entries.
    std::vector<CarData> carData;

    /// The defaults: five new entries, of which only the first gun is owned.
    GameData();
    /// Puts a new entry in every slot of `carData` and marks the first gun owned. Touches no names.
    void InitializeCarNames();

    bool operator==(const GameData&) const = default;

    /// The fields in declaration order, which is also their order in the save file.
    static void describe(qs::TypeBuilder<GameData>& t) {
        t.field("balance", &GameData::balance)
            .field("Diamonds", &GameData::Diamonds)
            .field("TotalScore", &GameData::TotalScore)
            .field("levelsUnlocked", &GameData::levelsUnlocked)
            .field("selectedCar", &GameData::selectedCar)
            .field("DamageUpgradeCount", &GameData::DamageUpgradeCount)
            .field("maxclipsizeupgrade", &GameData::maxclipsizeupgrade)
            .field("maxAmmoPackupgrade", &GameData::maxAmmoPackupgrade)
            .field("maxZoomupgrade", &GameData::maxZoomupgrade)
            .field("maxDamageUpgrade", &GameData::maxDamageUpgrade)
            .field("maxStabilityUpgrade", &GameData::maxStabilityUpgrade)
            .field("maxRangeUpgrade", &GameData::maxRangeUpgrade)
            .field("maxReloadTimeUpgrade", &GameData::maxReloadTimeUpgrade)
            .field("carData", &GameData::carData);
    }
};
