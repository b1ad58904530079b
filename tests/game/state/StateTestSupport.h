#pragma once
// Shared by the progress-record tests: a private persistent folder, a runtime, the log, and a record whose
// every field differs from the defaults.

#include "state/GameData.h"
#include "state/SaveLoadManager.h"
#include "state/SingltonClass.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace statetest {

/// A new empty folder under the system's temporary folder.
inline std::string makeTempFolder(const char* prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    char* made = ::mkdtemp(tmpl.data());
    EXPECT_NE(made, nullptr);
    return tmpl;
}

/// The same values as the peer program's pattern: none is a default, and both ends of the range appear.
inline GameData pattern() {
    GameData d;
    d.balance = INT_MIN;
    d.Diamonds = INT_MAX;
    d.TotalScore = 123456789;
    d.levelsUnlocked = 17;
    d.selectedCar = -2;
    d.DamageUpgradeCount = 5;
    d.maxclipsizeupgrade = 6;
    d.maxAmmoPackupgrade = 7;
    d.maxZoomupgrade = 8;
    d.maxDamageUpgrade = 9;
    d.maxStabilityUpgrade = 10;
    d.maxRangeUpgrade = 11;
    d.maxReloadTimeUpgrade = 12;
    for (int i = 0; i < 5; ++i) {
        CarData& c = d.carData[static_cast<std::size_t>(i)];
        c.GunId = 100 * i + 1;
        c.Damageupgradecount = 100 * i + 2;
        c.clipsizeupgradecount = 100 * i + 3;
        c.AmmoPackupgradeCount = 100 * i + 4;
        c.ZoomupgradeCount = 100 * i + 5;
        c.Stabilityupgradecount = 100 * i + 6;
        c.Rangeupgradecount = 100 * i + 7;
        c.Reloadtimeupgradecount = -(100 * i + 8);
        c.unlocked = i % 2 == 1;
    }
    return d;
}

/// Each test gets its own persistent folder and runtime, and starts with no progress holder.
struct StateTest : ::testing::Test {
    std::string folder;
    std::unique_ptr<qs::Runtime> runtime;
    qs::LogCapture log;

    void SetUp() override {
        folder = makeTempFolder("qs-state");
        qs::folders::setPersistentDataPath(folder);
        SingltonClass::Instance.reset();
        runtime = std::make_unique<qs::Runtime>();
    }
    void TearDown() override {
        runtime.reset();
        SingltonClass::Instance.reset(); // the static outlives the runtime
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string savePath() const { return folder + "/Saved GameData"; }
    SingltonClass* makeHolder(const char* name = "Holder") {
        return runtime->createObject(name)->addComponent<SingltonClass>();
    }
    /// Ends this run of the game and starts the next one.
    void restart() {
        runtime.reset();
        SingltonClass::Instance.reset();
        runtime = std::make_unique<qs::Runtime>();
    }
};

} // namespace statetest
