#pragma once
// A run of the game on its real scenes for a test: a persistent folder of its own, the network on, the
// hand-over statics of level selection, the shop and the progress holder forgotten, every type, scenario
// command and scene registered, a runtime with its session, and a scenario runner over them. Tests that
// reset more statics do it in `resetStatics`, which runs before the runtime is made.

#include "menus/LevelSelection.h"
#include "setup/GameSetup.h"
#include "shop/VehicleSelection.h"
#include "state/SingltonClass.h"

#include "core/Runtime.h"
#include "net/Reachability.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "scenario/Scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace qs::test {

class GameFixture : public ::testing::Test {
protected:
    /// `name` keeps this test's persistent folder apart from other test programs running at the same time.
    explicit GameFixture(std::string name) : name_(std::move(name)) {}

    void SetUp() override {
        temp = std::filesystem::temp_directory_path() / ("qs-" + name_ + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(temp);
        qs::folders::setPersistentDataPath(temp.string());
        qs::net::setReachabilityOverride(qs::net::Reachability::LocalNetwork);
        LevelSelection::forget();
        VehicleSelection::forget();
        SingltonClass::Instance.reset();
        resetStatics();
        game::registerTypes();
        game::registerScenarioCommands();
        rt = std::make_unique<qs::Runtime>();
        session = std::make_unique<game::Session>(*rt, qs::Settings::global());
        game::registerScenes(*rt, std::string(QS_SOURCE_DIR) + "/data");
        options.runtime = rt.get();
        options.echo = false;
    }
    void TearDown() override {
        session.reset();
        rt.reset();
        qs::net::clearReachabilityOverride();
        std::filesystem::remove_all(temp);
    }
    /// Statics of the test's own subsystems, reset before the runtime is made.
    virtual void resetStatics() {}

    /// Runs a scenario; a failed line fails the test with what the runner found.
    void run(const std::string& script) {
        qs::ScenarioResult r = qs::runScenario(script, options);
        ASSERT_TRUE(r.ok) << "line " << r.line << ": " << r.message << "\n" << r.output;
    }

    std::filesystem::path temp;
    std::unique_ptr<qs::Runtime> rt;
    std::unique_ptr<game::Session> session;
    qs::ScenarioOptions options;

private:
    std::string name_;
};

} // namespace qs::test
