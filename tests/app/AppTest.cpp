// The game program end to end: scenario scripts through --script, exit codes, the plain headless run.

#include "support/LiveOpsServer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct GameRun {
    int code = -1;
    std::string output; // standard output and standard error together
};

GameRun runGame(const std::string& args) {
    std::string cmd = std::string(QS_APP) + " " + args + " 2>&1";
    GameRun r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe))
        r.output.append(buf.data(), n);
    int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct AppTest : ::testing::Test {
    std::filesystem::path temp;
    std::string common;
    void SetUp() override {
        temp = std::filesystem::temp_directory_path() / ("qs-app-" + std::to_string(::getpid()));
        std::filesystem::create_directories(temp);
        common = "--headless --seed 7 --data-dir '" + temp.string() + "' --app-data-dir '" +
                 std::string(QS_SOURCE_DIR) + "/data'";
    }
    void TearDown() override { std::filesystem::remove_all(temp); }
};

TEST_F(AppTest, HelloScenarioPasses) {
    GameRun r = runGame(common + " --script '" + std::string(QS_SOURCE_DIR) + "/tests/app/hello.scenario'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("Canvas/Title Text text = \"Hello, player\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("scenario passed"), std::string::npos) << r.output;
}

TEST_F(AppTest, FailedExpectationExitsNonZeroWithLineExpectedAndFound) {
    std::string script = (temp / "fails.scenario").string();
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
    ASSERT_TRUE(liveops.running()) << liveops.error();
    const std::string at = liveops.url();
    GameRun r = runGame(common + " --network online --config-server " + at + " --install-server " + at +
                        " --probe-url " + at + "/game/adshide.json --script '" + std::string(QS_SOURCE_DIR) +
                        "/tests/app/mission-ads.scenario'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("Dataset"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("AdShow"), std::string::npos) << r.output;
}

TEST_F(AppTest, WithoutAScriptTheFirstSceneRunsHeadless) {
    GameRun r = runGame(common + " --frames 3");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("quiverstone: ran 3 frames"), std::string::npos) << r.output;
}

TEST_F(AppTest, BadCommandLinesExitTwoNamingTheOption) {
    struct Case {
        const char* args;
        const char* says;
    };
    const Case cases[] = {
        {"--frames many", "quiverstone: --frames: expected a whole number from 1 to 1000000000, found \"many\""},
        {"--frames 18446744073709551616", "quiverstone: --frames: expected a whole number from 1 to 1000000000"},
        {"--level 31", "quiverstone: --level: expected a whole number from 1 to 30 or all, found \"31\""},
        {"--clock 25:00", "quiverstone: --clock: expected HH:MM, found \"25:00\""},
        {"--network maybe", "quiverstone: --network: expected one of auto|online|offline, found \"maybe\""},
        {"--ad-close-seconds nan", "quiverstone: --ad-close-seconds: expected a number, found \"nan\""},
        {"--script", "quiverstone: --script: needs a value"},
        {"--fly", "quiverstone: unknown option --fly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        GameRun r = runGame(common + " " + c.args);
        EXPECT_EQ(r.code, 2) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

// One scenario per kind of level: what moves in it, and how it ends (tests/app/missions/).
TEST_F(AppTest, EveryKindOfLevelPlaysThroughTheProgram) {
    for (const char* kind : {"patrol", "spawner", "escape", "generator", "movers", "mines", "hurdles", "rings",
                             "prisoners", "guards", "pickup"}) {
        SCOPED_TRACE(kind);
        GameRun r = runGame(common + " --script '" + std::string(QS_SOURCE_DIR) + "/tests/app/missions/" + kind +
                            ".scenario'");
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.output.find("scenario passed"), std::string::npos) << r.output;
    }
}

TEST_F(AppTest, TheBotCompletesTheThirtyLevelsInOrder) {
    GameRun r = runGame(common + " --level all");
    EXPECT_EQ(r.code, 0) << r.output;
    int complete = 0;
    for (std::size_t at = 0; (at = r.output.find(": complete ", at)) != std::string::npos; ++at) ++complete;
    EXPECT_EQ(complete, 30) << r.output;
    EXPECT_NE(r.output.find("30 of 30 levels completed"), std::string::npos) << r.output;
}

TEST_F(AppTest, WithoutANetworkTheBotSaysWhyItStops) {
    GameRun r = runGame(common + " --network offline --level 2");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("autoplay: stopped: no network: the rifle fires only online"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("autoplay: shot"), std::string::npos) << r.output;
}

TEST_F(AppTest, HelpAndVersionAnswerOnStandardOutput) {
    GameRun help = runGame("--help 2>/dev/null");
    EXPECT_EQ(help.code, 0);
    for (const char* listed : {"--headless", "--script", "--level", "--screenshot", "--frames", "--scene",
                               "--clock", "--press", "--idle", "--config-server"})
        EXPECT_NE(help.output.find(listed), std::string::npos) << listed;
    GameRun version = runGame("--version 2>/dev/null");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.output.rfind("quiverstone ", 0), 0u) << version.output;
}

TEST_F(AppTest, BadScriptFilesFailCleanly) {
    const std::string deep = (temp / "deep.scenario").string();
    std::ofstream(deep) << "load hello\nexpect Canvas/Title Text text " << std::string(100000, '[')
                        << std::string(100000, ']') << "\n";
    const std::string huge = (temp / "huge.scenario").string();
    std::ofstream(huge) << std::string(2 << 20, '#');
    struct Case {
        std::string script;
        const char* says;
    };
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
        EXPECT_EQ(r.code, 1) << r.output.substr(0, 2000);
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output.substr(0, 2000);
    }
}

} // namespace
