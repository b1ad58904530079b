// Scenes by name, aliases, loads at the end of the frame, survivors; batches that fail leave nothing.

#include "Recorder.h"

#include "core/Log.h"

#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;
using Lines = std::vector<std::string>;

namespace {

struct SceneTest : ::testing::Test {
    Runtime rt;
    void SetUp() override {
        // The journal is a static shared by every test in the program, so lines left by an earlier
        // test must be dropped first.
        takeJournal();
        rt.defineScene("MainMenu", [](Runtime& r) {
            recorded(r, "Menu");
            return true;
        });
        rt.defineScene("MyScene", [](Runtime& r) {
            recorded(r, "Mission");
            return true;
        });
        rt.defineSceneAlias("Mainmenu", "MainMenu");
    }
};

TEST_F(SceneTest, LoadHappensAtTheEndOfTheFrameAndRemovesTheOldScene) {
    ASSERT_TRUE(rt.loadSceneNow("MyScene"));
    // This step gets Mission's start call out of the way, so that the journal taken later holds
    // only the frame in which the scene changes.
    rt.step(0.1f);
    takeJournal();
    rt.loadScene("Mainmenu");
    EXPECT_EQ(rt.activeSceneName(), "MyScene");
    rt.step(0.1f);
    // The old scene still gets its whole frame, then is disabled and destroyed before the new
    // objects wake. Menu's start waits for the next step.
    EXPECT_EQ(takeJournal(), (Lines{"Mission.update", "Mission.late", "Mission.disable", "Mission.destroy",
                                    "Menu.awake", "Menu.enable"}));
    EXPECT_EQ(rt.activeSceneName(), "MainMenu");
    EXPECT_EQ(rt.find("Mission"), nullptr);
    rt.step(0.1f);
    EXPECT_EQ(takeJournal(), (Lines{"Menu.start", "Menu.update", "Menu.late"}));
}

TEST_F(SceneTest, AliasNamesTheSameScene) {
    EXPECT_TRUE(rt.hasScene("Mainmenu"));
    ASSERT_TRUE(rt.loadSceneNow("Mainmenu"));
    EXPECT_EQ(rt.activeSceneName(), "MainMenu");
}

TEST_F(SceneTest, SurvivorsKeepTheirStateAcrossLoads) {
    Recorder* keeper = recorded(rt, "Keeper");
    Recorder* child = recorded(rt, "KeeperChild", &keeper->transform());
    rt.dontDestroyOnLoad(&child->gameObject()); // marks the root
    keeper->hits = 7;
    // Two loads in a row show that Mission goes with its scene while Keeper outlives both changes
    // with its hits intact.
    ASSERT_TRUE(rt.loadSceneNow("MyScene"));
    ASSERT_TRUE(rt.loadSceneNow("MainMenu"));
    EXPECT_EQ(rt.find("Keeper"), &keeper->gameObject());
    EXPECT_EQ(keeper->hits, 7);
    EXPECT_NE(rt.find("KeeperChild"), nullptr);
    EXPECT_EQ(rt.find("Mission"), nullptr);
}

TEST_F(SceneTest, UnknownSceneIsLoggedAndTheOldOneStays) {
    ASSERT_TRUE(rt.loadSceneNow("MyScene"));
    // The capture has to exist before the load is asked for, or the message could be missed.
    LogCapture log;
    rt.loadScene("Nowhere");
    rt.step(0.1f);
    EXPECT_TRUE(log.containsPrefix("scene 'Nowhere' is not known"));
    EXPECT_EQ(rt.activeSceneName(), "MyScene");
    EXPECT_NE(rt.find("Mission"), nullptr);
}

TEST_F(SceneTest, FailedBuildLeavesNothingAndCallsNothing) {
    rt.defineScene("Broken", [](Runtime& r) {
        recorded(r, "Half");
        return false;
    });
    LogCapture log;
    EXPECT_FALSE(rt.loadSceneNow("Broken"));
    // Half was created, yet not even its awake was noted, so lifecycle calls are held back until
    // the builder has returned true.
    EXPECT_EQ(takeJournal(), Lines{});
    // No scene was loaded before, so an empty list means that the objects of the failed build are
    // gone.
    EXPECT_TRUE(rt.allObjects().empty());
    EXPECT_TRUE(log.containsPrefix("scene 'Broken' failed to build"));
}

} // namespace
