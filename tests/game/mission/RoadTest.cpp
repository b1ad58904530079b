// The road of one mission on the real scenes: the first scene, the mission for a chosen level and gun, kills
// by aiming and firing, the result screen and the save file; then a restart, and the two kinds of failure.

#include "menus/LevelSelection.h"
#include "mission/GameOver.h"
#include "mission/GamePlay.h"
#include "mission/MissionTriggers.h"
#include "setup/GameSetup.h"
#include "shop/VehicleSelection.h"
#include "state/SaveLoadManager.h"
#include "state/SingltonClass.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "net/Reachability.h"
#include "physics/Collider.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "render/Hud.h"
#include "scenario/Scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Runs the game's own scenes through scenario scripts, with a private save folder and a fixed
// network state, so a test depends neither on the host's connection nor on progress saved by
// another run.
struct RoadTest : ::testing::Test {
    std::filesystem::path temp;
    std::unique_ptr<qs::Runtime> rt;
    std::unique_ptr<game::Session> session;
    qs::ScenarioOptions options;

    void SetUp() override {
        temp = std::filesystem::temp_directory_path() / ("qs-road-" + std::to_string(::getpid()));
        // A process number can come round again, so a folder left under the same name is removed
        // before the game can read a save from it.
        std::filesystem::remove_all(temp);
        qs::folders::setPersistentDataPath(temp.string());
        qs::net::setReachabilityOverride(qs::net::Reachability::LocalNetwork);
        // The selections, the progress record and the outcome flags are statics that outlast a
        // Runtime; each test has to clear them to begin as a first start.
        LevelSelection::forget();
        VehicleSelection::forget();
        SingltonClass::Instance.reset();
        GameOver::leveldone = GameOver::levelfail = GameOver::innocent = false;
        game::registerTypes();
        game::registerScenarioCommands();
        rt = std::make_unique<qs::Runtime>();
        // The session is built on the runtime by reference, so the runtime has to exist first and
        // go last; TearDown releases them in the opposite order.
        session = std::make_unique<game::Session>(*rt, qs::Settings::global());
        game::registerScenes(*rt, std::string(QS_SOURCE_DIR) + "/data");
        options.runtime = rt.get();
        // The script's output isn't echoed; run() prints it with the line number and message when
        // a script fails.
        options.echo = false;
    }
    void TearDown() override {
        session.reset();
        rt.reset();
        qs::net::clearReachabilityOverride();
        std::filesystem::remove_all(temp);
    }
    void run(const std::string& script) {
        qs::ScenarioResult r = qs::runScenario(script, options);
        // A failed ASSERT_TRUE returns from this helper, not from the test that called it, so the
        // statements after run() still execute.
        ASSERT_TRUE(r.ok) << "line " << r.line << ": " << r.message << "\n" << r.output;
    }
    /// What level selection and the gun shop leave behind.
    void choose(int level, int gun) {
        qs::GameObject* screens = rt->createObject("Screens");
        // The choices must outlive the scene loads that follow, since the mission scene reads the
        // level and the gun from these two components.
        rt->dontDestroyOnLoad(screens);
        screens->addComponent<LevelSelection>()->CurrentLevel = level;
        screens->addComponent<VehicleSelection>()->PlayerID = gun;
        rt->step(0.02f);
    }
};

// Two head shots complete level 1, which needs 2 targets. The script first checks that time stands
// still under the briefing and runs once OK is pressed, because the shots need moving time to
// land.
TEST_F(RoadTest, LevelOneFromTheFirstSceneToTheResultAndBack) {
    run("load termandcondition\nframes 5\n");
    // The first scene has to create the progress record; every later check of balance and levels
    // reads it through this instance.
    ASSERT_TRUE(SingltonClass::Instance);
    choose(1, 2);
    run("load MyScene\n"
        "frames 2\n"
        "expect-time-scale 0\n"
        "expect-visible Canvas/Help1 true\n"
        "press Canvas/Briefing/OK\n"
        "frames 2\n"
        "expect-time-scale 1\n"
        "expect-no-object Canvas/Briefing\n"
        "expect-object Player/Pivot/WeaponHolder/Gun2(Clone)\n"
        "aim Level1/Target1 Head\n"
        "fire\n"
        "wait-landed\n"
        "seconds 1.5\n"
        "expect Mission GamePlay EnemyCount 1\n");
    // The HUD shows the kill, the ammunition and the score notice.
    EXPECT_TRUE(qs::hud().visible);
    EXPECT_EQ(qs::hud().targetsKilled, 1);
    EXPECT_EQ(qs::hud().targetsNeeded, 2);
    // One shot has been fired, so 7 rounds become 6.
    EXPECT_EQ(qs::hud().magazine, 6); // gun 2 holds 7
    // Just the start of the notice is compared, because the points after the plus sign depend on
    // the distance of the shot.
    EXPECT_NE(qs::hud().notice.find("Head shot  +"), std::string::npos);
    // The second kill makes the count 2 of 2. The completion comes 5 seconds later, so waiting 6
    // seconds leaves a margin before the scene is checked.
    run("aim Level1/Target2 Head\n"
        "fire\n"
        "wait-landed\n"
        "expect Mission GamePlay EnemyCount 2\n"
        "expect Mission GamePlay FirstFire true\n"
        "seconds 6\n"
        "expect-scene GameOver\n"
        "expect-visible Canvas/LevelComplete true\n"
        "expect-visible Canvas/LevelFailed false\n");
    EXPECT_FALSE(qs::hud().visible);
    // The score depends on the shots' distances, so it is read here and the payout is checked
    // against it instead of against a fixed number.
    const int score = GameOver::Score;
    EXPECT_GT(score, 0);
    const GameData& live = SingltonClass::Instance->data;
    // A new record starts with a balance of 100 and 1 diamond, as the sums here spell out: the
    // level score goes on top of the balance, and a completion gives 5 diamonds.
    EXPECT_EQ(live.balance, 100 + score);
    EXPECT_EQ(live.Diamonds, 1 + 5);
    EXPECT_EQ(live.levelsUnlocked, 2);
    EXPECT_EQ(live.TotalScore, score);
    auto saved = SaveLoadManager::LoadData();
    ASSERT_TRUE(saved);
    // The save file must agree with the live record, which shows that the payout was written and
    // not just held in memory.
    EXPECT_EQ(saved->balance, live.balance);
    EXPECT_EQ(saved->levelsUnlocked, 2);
    run("expect-text Canvas/Summary/Balance $" + std::to_string(live.balance) + "\n");

    // Play again: the same level with the same gun.
    run("press Canvas/Restart\n"
        "frames 3\n"
        "expect-scene MyScene\n"
        "expect-object Player/Pivot/WeaponHolder/Gun2(Clone)\n"
        "expect-visible Level1 true\n"
        "expect-visible Level2 false\n");
}

// Covers the gap between the last kill and the delayed completion: points already exist, but no
// level score may carry over into the mission that follows the restart.
TEST_F(RoadTest, AMissionRestartedBeforeItsCompletionLeavesNoLevelScore) {
    run("load termandcondition\nframes 5\n");
    choose(1, 2);
    // Both targets fall; the completion is due 5 seconds later, but the player restarts from the pause panel.
    run("load MyScene\nframes 2\npress Canvas/Briefing/OK\nframes 2\n"
        "aim Level1/Target1 Head\nfire\nwait-landed\nseconds 1.5\n"
        "aim Level1/Target2 Head\nfire\nwait-landed\n"
        "expect Mission GamePlay EnemyCount 2\n"
        "call Mission GamePlay PauseButtonClick\n"
        "call Mission GamePlay Restart\n"
        "frames 3\n"
        "expect-scene MyScene\n"
        "expect Mission GamePlay EnemyCount 0\n");
    // Without points from the abandoned mission, the zero checks below would pass without proving
    // anything.
    ASSERT_GT(GameOver::Score, 0);
    // The new mission ends by a path that sets no level score (as the ring course does).
    GameOver::leveldone = true;
    // The score from the kills is still in GameOver::Score, yet the result screen has to show a
    // level score of 0, since no completion stored one.
    run("load GameOver\nframes 2\n"
        "expect-visible Canvas/LevelComplete true\n"
        "expect-text Canvas/Summary/LevelScore 0\n");
    EXPECT_EQ(SingltonClass::Instance->data.TotalScore, 0) << "the restarted mission's score is not added";
}

// Both failures end on the same panel and differ in the reason text. Running them in one test also
// shows that the civilian's flag doesn't leak into the later escape, which would then show the
// wrong reason.
TEST_F(RoadTest, AFailureByCivilianThenByEscapeShowTheirTwoTexts) {
    run("load termandcondition\nframes 5\n");
    choose(1, 0);
    run("load MyScene\n"
        "frames 2\n"
        "press Canvas/Briefing/OK\n"
        "frames 2\n"
        "aim Level1/Civilian1 Head\n"
        "fire\n"
        "wait-landed\n"
        "expect-log You KIlled Civilain\n"
        "seconds 2.5\n"
        "expect-scene GameOver\n"
        "expect-visible Canvas/LevelFailed true\n"
        "expect-text Canvas/LevelFailed/Why You killed Innocent Person\n"
        "expect-text Canvas/Summary/Reward 0\n");
    // The failure pays nothing and unlocks nothing: the balance is still the starting 100 and the
    // highest level is still 1.
    EXPECT_EQ(SingltonClass::Instance->data.balance, 100);
    EXPECT_EQ(SingltonClass::Instance->data.levelsUnlocked, 1);

    // A target walks into an escape volume.
    run("load MyScene\nframes 2\npress Canvas/Briefing/OK\nframes 2\n");
    qs::GameObject* escape = rt->createObject("Escape");
    // The volume reaches 1 unit from its centre on each axis. Placed 3 units to the side of the
    // target, it starts clear of the target's position, so the entry happens when the script moves
    // the target.
    escape->transform().setPosition(rt->findByPath("Level1/Target1")->transform().position() +
                                    qs::Vec3{3, 1, 0});
    auto* volume = escape->addComponent<qs::BoxCollider>();
    volume->setSize({2, 2, 2});
    volume->setIsTrigger(true);
    escape->addComponent<levelfailed>();
    // The position is computed from the volume because it depends on where the scene placed the
    // target; x and z match the volume's centre.
    run("set-position Level1/Target1 [" + std::to_string(escape->transform().position().x) + ", 0.5, " +
        std::to_string(escape->transform().position().z) +
        "]\n"
        "frames 3\n"
        "expect-scene GameOver\n"
        "expect-text Canvas/LevelFailed/Why Target Escaped\n");
    // Two failures in a row still leave the starting balance untouched.
    EXPECT_EQ(SingltonClass::Instance->data.balance, 100);
}

} // namespace
