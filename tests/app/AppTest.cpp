// The game program end to end: scenario scripts through --script, exit codes, the plain headless run.

#include "GameRun.h"
#include "support/LiveOpsServer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Starts the game program with an argument string for each check and judges the run from outside,
// by its exit code and by text found in its output. The fixture gives each test its own player
// data folder, and its common options are put in front of whatever the test adds. Some tests
// replay scenario files, others write a short script into the temporary folder first, and others
// give no script and let the program's own bot play. A run that succeeds exits with 0, a failed
// scenario, a stopped bot or an unusable script with 1, and a bad command line with 2.
struct AppTest : ::testing::Test {
    std::filesystem::path temp;
    std::string common;
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. Tests within one
        // process get the same path, which works because they run one after another and TearDown
        // empties it in between.
        temp = std::filesystem::temp_directory_path() / ("qs-app-" + std::to_string(::getpid()));
        std::filesystem::create_directories(temp);
        // The paths stand in single quotes so that a space in them does not split the argument; a
        // path must therefore hold no single quote. The string ends without a space, so whatever a
        // test appends has to start with one.
        common = "--headless --seed 7 --data-dir '" + temp.string() + "' --app-data-dir '" +
                 std::string(QS_SOURCE_DIR) + "/data'";
    }
    // Progress saved by the program goes with the folder, so the next test begins as a first
    // start, with the policy not yet accepted and no level won.
    void TearDown() override { std::filesystem::remove_all(temp); }
};

TEST_F(AppTest, HelloScenarioPasses) {
    GameRun r = runGame(common + " --script '" + std::string(QS_SOURCE_DIR) + "/tests/app/hello.scenario'");
    EXPECT_EQ(r.code, 0) << r.output;
    // The title starts as plain "Hello", as the next test relies on, so this longer text shows the
    // state after the scenario has acted on it.
    EXPECT_NE(r.output.find("Canvas/Title Text text = \"Hello, player\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("scenario passed"), std::string::npos) << r.output;
}

TEST_F(AppTest, FailedExpectationExitsNonZeroWithLineExpectedAndFound) {
    std::string script = (temp / "fails.scenario").string();
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before the program reads it.
    std::ofstream(script) << "load hello\n# the title starts as Hello\nexpect-text Canvas/Title Goodbye\n";
    GameRun r = runGame(common + " --script '" + script + "'");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("scenario failed: " + script +
                            ":3: text of Canvas/Title: expected \"Goodbye\", found \"Hello\""),
              std::string::npos)
        << r.output;
}

TEST_F(AppTest, AMissionWithTheLiveOpsServerShowsAnInterstitialAtItsEnd) {
    qs::test::LiveOpsServerOptions server;
    server.extraArgs = {"--quiet"};
    qs::test::LiveOpsServer liveops(server);
    // Without a server its address is of no use, so the test stops here with the server's own
    // error instead of failing later in the game's output.
    ASSERT_TRUE(liveops.running()) << liveops.error();
    const std::string at = liveops.url();
    // Configuration, install report and network probe all go to the one local server, whose
    // address is known only once it runs. The server object lives to the end of the test, so it
    // outlasts the game's run.
    GameRun r = runGame(common + " --network online --config-server " + at + " --install-server " + at +
                        " --probe-url " + at + "/game/adshide.json --script '" + std::string(QS_SOURCE_DIR) +
                        "/tests/app/mission-ads.scenario'");
    EXPECT_EQ(r.code, 0) << r.output;
    // The exit code covers what the scenario itself expects; these two lines additionally require
    // both words to turn up in the output.
    EXPECT_NE(r.output.find("Dataset"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("AdShow"), std::string::npos) << r.output;
}

TEST_F(AppTest, WithoutAScriptTheFirstSceneRunsHeadless) {
    // The frame count also picks the kind of run: a headless start with neither a script nor
    // --frames lets the bot walk through the screens, as the tests below use it.
    GameRun r = runGame(common + " --frames 3");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("quiverstone: ran 3 frames"), std::string::npos) << r.output;
}

/// The screens of the whole chain, in order: the gun shop sits between the main menu and level selection once
/// the checkout has it.
std::vector<std::string> chain() {
    std::vector<std::string> screens = {"termandcondition", "MainMenu"};
    // The list has six screens without this file and seven with it. Asking the checkout keeps the
    // tests that use the list right in both cases.
    if (std::filesystem::exists(std::string(QS_SOURCE_DIR) + "/data/scenes/VehicleSelection.json"))
        screens.push_back("VehicleSelection");
    // The main menu comes a second time because the walk returns to it after the mission. A search
    // for the list must therefore go by order, not just by presence.
    for (const char* s : {"LevelSelection", "MyScene", "GameOver", "MainMenu"})
        screens.push_back(s);
    return screens;
}

TEST_F(AppTest, TheWholeChainAsAPlayerWalksItInOneScenario) {
    // Seven is the two screens before the shop, the shop itself and the four after it; without the
    // shop the list has six. Adding any other screen to chain() means changing this number too.
    const bool shop = chain().size() == 7;
    std::string script = (temp / "chain.scenario").string();
    // The script relies on the empty data folder: the policy is shown, and Level2 is locked until
    // Level1 is won. It ends by checking that the win opened Level2 but not Level3. The shop steps
    // appear twice because Play leads through the shop on each visit, and each choice is in
    // parentheses because << binds tighter than ?:.
    std::ofstream(script) << "network online\n"
                             "load termandcondition\n"
                             "frames 2\n"
                             "expect-visible FirstScreen/Canvas/PrivacyPolicy true\n"
                             "press FirstScreen/Canvas/PrivacyPolicy/Box/Accept\n"
                             "seconds 1.2\n"
                             "expect-scene MainMenu\n"
                             "press Canvas/Play\n"
                             "frames 2\n"
                          << (shop ? "expect-scene VehicleSelection\npress-bound SelectPlayer\nframes 2\n"
                                   : "")
                          << "expect-scene LevelSelection\n"
                             "expect Canvas/Level2 Button interactable false\n"
                             "press Canvas/Level1\n"
                             "frames 2\n"
                             "expect-scene MyScene\n"
                             "press Canvas/Briefing/OK\n"
                             "frames 2\n"
                             "aim Level1/Target1 Head\nfire\nwait-landed\nseconds 1\n"
                             "aim Level1/Target2 Head\nfire\nwait-landed\n"
                             "seconds 1.5\n"
                             "expect Mission GamePlay EnemyCount 2\n"
                             "seconds 6\n"
                             "expect-scene GameOver\n"
                             "expect-visible Canvas/LevelComplete true\n"
                             "press Canvas/MainMenu\n"
                             "frames 2\n"
                             "expect-scene MainMenu\n"
                             // The level won opens the next one.
                             "press Canvas/Play\n"
                             "frames 2\n"
                          << (shop ? "press-bound SelectPlayer\nframes 2\n" : "")
                          << "expect-scene LevelSelection\n"
                             "expect Canvas/Level2 Button interactable true\n"
                             "expect Canvas/Level3 Button interactable false\n";
    GameRun r = runGame(common + " --script '" + script + "'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("scenario passed"), std::string::npos) << r.output;
}

TEST_F(AppTest, WithoutADisplayTheBotWalksEveryScreenAndComesBackToTheMainMenu) {
    // The common options are not used here, so this run has no fixed seed, and it asks for the
    // network to be online since the bot stops at the first screen without it.
    const std::string headless = "--headless --network online --data-dir '" + temp.string() +
                                 "' --app-data-dir '" + std::string(QS_SOURCE_DIR) + "/data'";
    // Both runs use the same data folder, and nothing clears it in between. The second therefore
    // finds the policy already accepted, which is what makes it a later start.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "later start");
        GameRun r = runGame(headless);
        EXPECT_EQ(r.code, 0) << r.output;
        std::size_t at = 0;
        for (const std::string& screen : chain()) {
            // Each search begins where the previous screen was found, so the screens must appear
            // in the order of the list. The second MainMenu is thus matched only after GameOver,
            // not by the visit at the start.
            at = r.output.find("autoplay: screen " + screen, at);
            ASSERT_NE(at, std::string::npos) << "no " << screen << " after the screens before it\n"
                                             << r.output;
        }
        EXPECT_NE(r.output.find("autoplay: back in the main menu"), std::string::npos) << r.output;
        // Level selection's way to the downloaded scenes and back, before the mission.
        at = r.output.find("autoplay: screen LevelSelection");
        // LevelSelection is in the list although the search already starts at its first mention:
        // by then the search has moved on to "press Back", so only a second visit matches.
        for (const char* line :
             {"autoplay: press Downloaded scenes", "autoplay: screen BundleScenes", "autoplay: press Back",
              "autoplay: screen LevelSelection", "autoplay: screen MyScene"}) {
            at = r.output.find(line, at);
            ASSERT_NE(at, std::string::npos) << "no '" << line << "' in its place\n" << r.output;
        }
        // The policy is asked on the first start only.
        EXPECT_EQ(r.output.find("autoplay: press Accept and play") != std::string::npos, run == 0)
            << r.output;
    }
}

TEST_F(AppTest, OfflineTheBotStopsAtTheFirstScreenAndSaysWhy) {
    // No script and no frame count are given, so it is the bot that plays, and its stopping early
    // has to show as exit code 1.
    GameRun r = runGame(common + " --network offline");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("autoplay: stopped: no network: the first screen waits for it"),
              std::string::npos)
        << r.output;
    // The reason alone would not show that the bot really stayed put; the main menu must not have
    // been reached either.
    EXPECT_EQ(r.output.find("autoplay: screen MainMenu"), std::string::npos) << r.output;
}

TEST_F(AppTest, BadCommandLinesExitTwoNamingTheOption) {
    struct Case {
        const char* args;
        const char* says;
    };
    // The values sit at the edges of what is accepted. 18446744073709551616 is 2 to the power 64,
    // one more than a 64-bit unsigned number holds, so a reader that wrapped around would take it
    // for 0. Level 31 is one past the last, and "nan" is text that the standard number parsers
    // accept as a floating-point value.
    const Case cases[] = {
        {"--frames many",
         "quiverstone: --frames: expected a whole number from 1 to 1000000000, found \"many\""},
        {"--frames 18446744073709551616",
         "quiverstone: --frames: expected a whole number from 1 to 1000000000"},
        {"--level 31", "quiverstone: --level: expected a whole number from 1 to 30 or all, found \"31\""},
        {"--clock 25:00", "quiverstone: --clock: expected HH:MM, found \"25:00\""},
        {"--network maybe", "quiverstone: --network: expected one of auto|online|offline, found \"maybe\""},
        {"--ad-close-seconds nan", "quiverstone: --ad-close-seconds: expected a number, found \"nan\""},
        {"--script", "quiverstone: --script: needs a value"},
        {"--fly", "quiverstone: unknown option --fly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The case goes after the common options, which leaves "--script" as the very last
        // argument and so without a value.
        GameRun r = runGame(common + " " + c.args);
        EXPECT_EQ(r.code, 2) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

// One scenario per kind of level: what moves in it, and how it ends (tests/app/missions/).
TEST_F(AppTest, EveryKindOfLevelPlaysThroughTheProgram) {
    // The names are those of the scenario files, and the folder is not scanned, so a new scenario
    // has to be added here to run. All of these runs share the test's data folder: what one saves
    // is there for the next.
    for (const char* kind : {"patrol", "spawner", "escape", "generator", "movers", "mines", "hurdles",
                             "rings", "prisoners", "guards", "pickup", "scenery"}) {
        SCOPED_TRACE(kind);
        GameRun r = runGame(common + " --script '" + std::string(QS_SOURCE_DIR) + "/tests/app/missions/" +
                            kind + ".scenario'");
        // A failure does not end the loop, so the remaining kinds are still played, and the trace
        // names the one that failed.
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.output.find("scenario passed"), std::string::npos) << r.output;
    }
}

// People of one kind in a level differ, and each leaves a body in its own look (tests/app/people.scenario).
TEST_F(AppTest, PeopleOfAKindInALevelLookDifferent) {
    GameRun r = runGame(common + " --script '" + std::string(QS_SOURCE_DIR) + "/tests/app/people.scenario'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("scenario passed"), std::string::npos) << r.output;
}

// Every shot is seen and heard to land: hit and kill markers, the bullet camera, the bodies that stay, the
// impact of each surface, the report's travel at the speed of sound, a civilian kill that scores nothing and
// the subtitles of what is heard, snow thrown up from a snowy level's ground (tests/app/shots/).
TEST_F(AppTest, EveryShotIsSeenAndHeardToLand) {
    // Each name is a file in the shots folder, run as a separate start of the program, so one
    // failing scenario does not keep the next from running.
    for (const char* script : {"feedback", "sounds", "snow", "civilians", "innocent", "subtitles"}) {
        SCOPED_TRACE(script);
        GameRun r = runGame(common + " --script '" + std::string(QS_SOURCE_DIR) + "/tests/app/shots/" +
                            script + ".scenario'");
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.output.find("scenario passed"), std::string::npos) << r.output;
    }
}

// A player's shots through the scope on the real level (tests/app/shooting/): the dot on a chest at 50 m
// kills; at 250 m in a crosswind the range-finder's hold on the reticle's marks strikes the head; the
// difficulty gives or takes the scope's aids; the level's flags point the way its wind blows; after a shot
// the rifle's bolt is worked and comes to rest again.
TEST_F(AppTest, ShotsOnTheReticleLandWhereThePlayerPutsThem) {
    // As with the other lists, the scenarios run in this order on one data folder, so none of them
    // may count on a first start.
    for (const char* shot : {"first-shot", "crosswind", "difficulty", "wind-flags", "bolt"}) {
        SCOPED_TRACE(shot);
        GameRun r = runGame(common + " --script '" + std::string(QS_SOURCE_DIR) + "/tests/app/shooting/" +
                            shot + ".scenario'");
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.output.find("scenario passed"), std::string::npos) << r.output;
    }
}

TEST_F(AppTest, TheBotCompletesTheThirtyLevelsInOrder) {
    GameRun r = runGame(common + " --level all");
    EXPECT_EQ(r.code, 0) << r.output;
    int complete = 0;
    // Stepping one character past each match keeps the search from finding it again. The closing
    // line "30 of 30 levels completed" is not counted, because it lacks the colon and the space
    // that the search text has around "complete".
    for (std::size_t at = 0; (at = r.output.find(": complete ", at)) != std::string::npos; ++at)
        ++complete;
    EXPECT_EQ(complete, 30) << r.output;
    EXPECT_NE(r.output.find("30 of 30 levels completed"), std::string::npos) << r.output;
}

TEST_F(AppTest, WithoutANetworkTheBotSaysWhyItStops) {
    // Offline from the start: the first screen waits for the network, and the bot says so.
    GameRun r = runGame(common + " --network offline --level 2");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("autoplay: stopped: no network: the first screen waits for it"),
              std::string::npos)
        << r.output;
    // The network goes in the middle of a mission: the rifle fires only online, so the bot never pulls the
    // trigger in vain.
    const std::string script = (temp / "offline.scenario").string();
    // The network is cut only after the mission's scene has loaded and run two frames, so the bot
    // meets the loss in the mission and not at the first screen, which the run above covers.
    std::ofstream(script) << "load termandcondition\nframes 5\nmission-level 2\nload MyScene\nframes 2\n"
                             "network offline\nautoplay-mission 60\n";
    r = runGame(common + " --script '" + script + "'");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("no network: the rifle fires only online"), std::string::npos) << r.output;
    // Two signs that no trigger was pulled: the bot reports no shot, and "nointernet" appears
    // nowhere in the output.
    EXPECT_EQ(r.output.find("autoplay: shot"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("nointernet"), std::string::npos) << "the trigger was pulled offline";
}

TEST_F(AppTest, HelpAndVersionAnswerOnStandardOutput) {
    // The redirection is there to drop standard error, because the answer has to come on standard
    // output. No other options are given: help and version must work by themselves.
    GameRun help = runGame("--help 2>/dev/null");
    EXPECT_EQ(help.code, 0);
    for (const char* listed : {"--headless", "--script", "--level", "--screenshot", "--frames", "--scene",
                               "--clock", "--press", "--idle", "--config-server"})
        EXPECT_NE(help.output.find(listed), std::string::npos) << listed;
    GameRun version = runGame("--version 2>/dev/null");
    EXPECT_EQ(version.code, 0);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the output begins with the program's name.
    EXPECT_EQ(version.output.rfind("quiverstone ", 0), 0u) << version.output;
}

TEST_F(AppTest, BadScriptFilesFailCleanly) {
    const std::string deep = (temp / "deep.scenario").string();
    // One hundred thousand open brackets would exhaust the stack of a parser that calls itself for
    // each level without a limit. The expected message shows that the limit of 64 stops it long
    // before that.
    std::ofstream(deep) << "load hello\nexpect Canvas/Title Text text " << std::string(100000, '[')
                        << std::string(100000, ']') << "\n";
    const std::string huge = (temp / "huge.scenario").string();
    // 2 << 20 is 2,097,152 bytes. A line starting with # is a comment in a script, so nothing in
    // this text is wrong as such, and the refusal comes from its size.
    std::ofstream(huge) << std::string(2 << 20, '#');
    struct Case {
        std::string script;
        const char* says;
    };
    // The first four cannot be read for different reasons: a missing file, a folder, a device that
    // never reaches an end, and a file that is too large. The last is read, and fails on its
    // content.
    const Case cases[] = {
        {"/nonexistent/x.scenario", "cannot read the script"},
        {"/etc", "cannot read the script"},
        {"/dev/zero", "cannot read the script"},
        {huge, "cannot read the script"},
        {deep, "nested at most 64 levels deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        GameRun r = runGame(common + " --script '" + c.script + "'");
        // Exit code 1 means the program reported the problem itself and did not crash or hang. The
        // output is cut to 2000 characters because it may repeat the very long script line.
        EXPECT_EQ(r.code, 1) << r.output.substr(0, 2000);
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output.substr(0, 2000);
    }
}

} // namespace
