// The game program end to end: scenario scripts through --script, exit codes, the plain headless run.

#include "GameRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

TEST_F(AppTest, WithoutAScriptTheFirstSceneRunsHeadless) {
    GameRun r = runGame(common + " --frames 3");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("quiverstone: ran 3 frames"), std::string::npos) << r.output;
}

TEST_F(AppTest, BadOptionsExitWithUsageErrors) {
    struct Case {
        const char* args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"--frames many", 2, "--frames needs a whole number, not 'many'"},
        {"--network maybe", 2, "setting network: expected one of auto|online|offline, found \"maybe\""},
        {"--script", 2, "--script needs a value"},
        {"--fly", 2, "unknown option --fly"},
        {"--script /nonexistent/x.scenario", 1, "cannot read the script"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        GameRun r = runGame(common + " " + c.args);
        EXPECT_EQ(r.code, c.code) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

} // namespace
