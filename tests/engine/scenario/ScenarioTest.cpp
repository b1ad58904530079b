// The scenario runner on the fixture scenes: a passing script, failing expectations with line, expected and
// found, commands a player could not do, and commands added by later layers.

#include "../data/FixtureTypes.h"

#include "core/Log.h"
#include "platform/Application.h"
#include "scenario/ScenarioCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace qs;
using namespace qs::test;

namespace {

// Gives each test its own options and an empty data folder. Tests change the options freely, since
// gtest builds a new fixture object for each one.
struct ScenarioTest : ::testing::Test {
    std::filesystem::path temp;
    ScenarioOptions options;
    void SetUp() override {
        useFixtures();
        // This keeps the expected failures out of the test output; the log expectations in scripts
        // still find what was written.
        log::setQuiet(true);
        // The process id keeps test programs running side by side out of each other's folder.
        // Tests within one process share the path, which works because TearDown removes the folder
        // before the next SetUp.
        temp = std::filesystem::temp_directory_path() / ("qs-scenario-" + std::to_string(::getpid()));
        std::filesystem::create_directories(temp);
        options.appDataDir = fixtureDir();
        options.dataDir = temp.string();
        options.echo = false;
        // This is the name that failure messages start with, as in "fixture.scenario:3: ...".
        options.file = "fixture.scenario";
    }
    void TearDown() override {
        // The quiet flag belongs to the log, not to this fixture, so it would otherwise stay on
        // for later tests.
        log::setQuiet(false);
        std::filesystem::remove_all(temp);
    }
};

TEST_F(ScenarioTest, PassingScriptDrivesTheFixtureScene) {
    // The file that `expect-file "Saved GameData"` looks for near the end of the script. The
    // temporary stream closes at the end of this statement, so the content is on disk before the
    // run.
    std::ofstream(temp / "Saved GameData") << "x";
    bool online = true;
    // The runner reaches the network switch only through this callback; `network offline` calls it
    // with false, which the last check of the test sees.
    options.setNetwork = [&](bool on) { online = on; };
    // Field paths step into lists by index: `route/0/wait` is the `wait` of the first `route`
    // entry. A value set by the script is read back by the expectation after it. `stop` ends the
    // run as a success with its text as the message, so the `fail` behind it must not run.
    const char* script = R"(# comments and blank lines are skipped

load Start
expect-scene Fixture
expect "Guard A" FxGuard GiveScore 50
expect "Guard A" FxGuard route/0/wait 2.0
expect "Guard B" FxGuard head {"path": "Guard B/Head"}
press Canvas/Alarm
expect "Guard A" FxGuard said "alarm 3"
expect "Guard B" FxCounter clicks 1
call "Guard B" FxCounter say "hi there"
expect "Guard B" FxCounter last "hi there"
set "Guard B" FxGuard route/0/wait 0.1
expect "Guard B" FxGuard route/0/wait 0.1
set "Guard B" FxGuard buddy {"path": "Guard A", "component": "FxGuard"}
expect "Guard B" FxGuard buddy {"path": "Guard A", "component": "FxGuard"}
expect-text Canvas/Status ready
set-text Canvas/Status "  spaced  "
expect-text Canvas/Status "  spaced  "
expect-active Canvas/Hidden false
set-active Canvas/Hidden true
expect-visible Canvas/Hidden true
expect-active "Guard A/Head/Eyes" false
expect-visible Canvas/Hidden true
expect-position Spawn [1, 2, 3]
clock 18:30
network offline
frame-time 0.02
seconds 1
frames 5
call Spawner FxSpawner spawn
expect-object "Guard(Clone)/Head"
expect-no-object "Nobody/Here"
echo spawned
print "Guard B" FxCounter clicks
print-active "Guard A/Head/Eyes"
expect-file "Saved GameData"
expect-no-file "Other File"
stop all good
fail never reached
)";
    ScenarioResult r = runScenario(script, options);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "all good");
    // Only the echo and print commands add to the output, and they do so even with `options.echo`
    // off. The whole text is compared, so a command that starts to print something would break
    // this.
    EXPECT_EQ(r.output,
              "spawned\nGuard B FxCounter clicks = 1\nGuard A/Head/Eyes active = false (not active in the "
              "hierarchy)\n");
    EXPECT_FALSE(online);
}

TEST_F(ScenarioTest, KeptValuesRangesEveryObjectOfANameRotationsAndQuitting) {
    // Gives the script a way to make the game ask to quit, so that `expect-quit` can be tried
    // before and after. The handler returns true for success.
    addScenarioCommand(
        "ask-quit", {0, "ask-quit", [](ScenarioContext&, const std::vector<std::string>&, std::string_view) {
                         application::quit();
                         return true;
                     }});
    // `keep` stores the value that a print command writes after its `=`, and `${name}` puts it
    // into later lines. The two spawns make clones of one name, which `expect-each` checks
    // together; the box for Head grows to [6, 3, 3] to take in theirs. Rotations are compared as
    // orientations, not number by number: [180, 270, 180] is the same turn as [0, 90, 0], since
    // the two half turns about X and Z add up to 180 about Y, and 270 + 180 is 90 again. The run
    // goes on for five frames after the quit request and must still succeed.
    const char* script = R"(load Fixture
keep score print "Guard A" FxGuard GiveScore
keep before print "Guard B" FxCounter clicks
press Canvas/Alarm
keep after print "Guard B" FxCounter clicks
compare ${after} > ${before}
compare ${after} != ${before}
compare ${score} = 50
expect "Guard A" FxGuard GiveScore ${score}
keep status print-text Canvas/Status
compare ${status} = ready
keep eyes print-active "Guard A/Head/Eyes"
compare ${eyes} = false
expect-range "Guard A" FxGuard GiveScore [50, 60]
expect-range "Guard A" FxGuard route/0/wait [1.5, 2.5]
expect-each Head inside [[-1, -1, -1], [6, 1, 1]]
call Spawner FxSpawner spawn
call Spawner FxSpawner spawn
expect-each Guard(Clone) FxGuard GiveScore 10
expect-each Head inside [[-1, -1, -1], [6, 3, 3]]
expect-rotation Spawn [0, 90, 0]
expect-rotation Spawn [0, 90.5, 0] within 1
expect-rotation Spawn [180, 270, 180] within 0.01
print-rotation Spawn
expect-quit false
ask-quit
expect-quit true
frames 5
)";
    ScenarioResult r = runScenario(script, options);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NE(r.output.find("Spawn rotation = [0.0,90.0,0.0]"), std::string::npos) << r.output;
}

TEST_F(ScenarioTest, FailedExpectationNamesTheLineTheExpectedAndTheFoundValue) {
    ScenarioResult r = runScenario("load Fixture\nexpect \"Guard A\" FxGuard GiveScore 50\n"
                                   "expect \"Guard B\" FxGuard GiveScore 11\nfail not reached\n",
                                   options);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 3);
    EXPECT_EQ(r.message, "fixture.scenario:3: Guard B FxGuard GiveScore: expected 11, found 10");
}

TEST_F(ScenarioTest, LinesThatCannotRunFailWithAClearMessage) {
    struct Case {
        const char* line;
        // Only the beginning of the message after the file and line; it may stop early where the
        // rest is long or depends on the scene.
        const char* message;
    };
    // `network online` fails here because this test leaves `options.setNetwork` unset, so a
    // default for it in SetUp would break that case.
    const Case cases[] = {
        {"press Canvas/Hidden", "cannot press 'Canvas/Hidden': it is not active"},
        {"press Canvas/Status", "'Canvas/Status' has no Button component"},
        {"press Canvas/Nothing", "no object at path 'Canvas/Nothing'"},
        {"launch rockets", "unknown command 'launch'"},
        {"frames", "usage: frames N"},
        {"frames 2 3", "usage: frames N"},
        {"frames lots", "expected a frame count, found 'lots'"},
        {"clock 25:00", "expected a local time HH:MM, found 25:00"},
        {"network sideways", "expected online or offline, found sideways"},
        {"network online", "network: no network switch is wired into this run"},
        {"load Elsewhere", "no scene named 'Elsewhere'"},
        {"load Broken", "scene 'Broken' failed to build (see the log)"},
        {"expect Spawner FxGuard GiveScore 1",
         "'Spawner' has no FxGuard component (it has Transform, FxSpawner)"},
        {"expect \"Guard A\" FxGuard score 1",
         "FxGuard has no field 'score' (fields: GiveScore, head, eyes, buddy, route, said)"},
        {"expect \"Guard A\" FxGuard route/5/wait 1",
         "route has nothing at /5/wait (its value is "
         "[{\"spot\":{\"component\":\"Transform\",\"path\":\"Guard A/Head\"},\"wait\":2.0}])"},
        {"set \"Guard A\" FxGuard GiveScore \"high\"", "GiveScore: expected an integer, found \"high\""},
        {"set \"Guard A\" FxGuard GiveScore {broken", "expected a JSON value, found '{broken'"},
        {"call \"Guard A\" FxGuard alarm \"loud\"", "argument must be an integer"},
        {"call \"Guard A\" FxGuard dance", "FxGuard has no operation 'dance'"},
        {"expect-text Canvas/Status busy", "text of Canvas/Status: expected \"busy\", found \"ready\""},
        {"expect-active Canvas/Hidden true", "active flag of Canvas/Hidden: expected true, found false"},
        {"expect-log never written", "expected the log line \"never written\", found "},
        {"expect-file missing.txt", "expected the file @TEMP@/missing.txt, found none"},
        {"fail on purpose", "on purpose"},
        {"compare 3 > 5", "expected 3 > 5, which is false"},
        {"compare ready < 5", "compare: < orders numbers, found \"ready\" and 5"},
        {"compare 1 is 1", "expected one of = != < <= > >=, found 'is'"},
        {"expect \"Guard A\" FxGuard GiveScore ${nothing}", "nothing is kept as 'nothing'"},
        {"keep x print \"Guard A\"", "'print \"Guard A\"' printed no value (NAME = VALUE) to keep"},
        {"keep x frames 1", "'frames 1' printed no value"},
        {"expect-range \"Guard B\" FxGuard GiveScore [40, 60]",
         "Guard B FxGuard GiveScore: expected within [40, 60], found 10"},
        {"expect-range \"Guard B\" FxGuard GiveScore [60, 40]", "expected a range [MIN, MAX] of two numbers"},
        {"expect-each Nobody inside [[0, 0, 0], [1, 1, 1]]",
         "expected objects named 'Nobody', found none active"},
        {"expect-each Head inside [[-1, -1, -1], [4, 1, 1]]", "Head "},
        {"expect-each Head FxGuard GiveScore 1", "'Guard"},
        {"expect-rotation Spawn [0, 0, 0]", "rotation of Spawn: expected [0,0,0], found [0.0,90.0,0.0] ("},
        {"expect-rotation Spawn [0, 91, 0]", "rotation of Spawn: expected [0,91,0]"},
        {"expect-quit true", "the game asked to quit: expected true, found false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScenarioResult r = runScenario(std::string("load Fixture\n") + c.line + "\n", options);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.line, 2);
        std::string expected = std::string("fixture.scenario:2: ") + c.message;
        // The temporary folder's name holds the process id and is known only at run time, so the
        // table writes @TEMP@, six characters, in its place.
        if (auto at = expected.find("@TEMP@"); at != std::string::npos)
            expected.replace(at, 6, temp.string());
        // Comparing just as many characters as are expected makes this a prefix test; a message
        // that is too short still fails.
        EXPECT_EQ(r.message.substr(0, expected.size()), expected);
    }
}

TEST_F(ScenarioTest, LogExpectationsSeeWhatTheGameWrote) {
    // A failed scene build is in the log the script sees.
    ScenarioResult r = runScenario("load Broken\n", options);
    ASSERT_FALSE(r.ok);
    r = runScenario("load Fixture\nload Broken\n", options);
    EXPECT_EQ(r.line, 2);
    // Setup runs before the first line of the script, so what it logs is already there for
    // `expect-log`. It stays in the options and therefore writes both lines again for the second
    // run below.
    options.setup = [](Runtime& rt) {
        rt.loadSceneNow("Fixture");
        log::warning("nointernet");
        log::info("Loading level 3 of 30");
    };
    ScenarioResult r2 = runScenario("clear-log\nexpect-log nointernet\n", options);
    EXPECT_EQ(r2.line, 2) << "clear-log forgets earlier lines";
    r = runScenario("expect-log nointernet\nexpect-log-prefix Loading level\nexpect-no-log nointernet\n",
                    options);
    EXPECT_EQ(r.line, 3);
    EXPECT_EQ(r.message, "fixture.scenario:3: expected no log line \"nointernet\", found one");
}

TEST_F(ScenarioTest, LaterLayersAddCommands) {
    int fired = 0;
    // The command has to be registered before the run that uses it. The handler gets the words
    // after the command name, so `w[0]` is the 2 of `fire 2`.
    addScenarioCommand(
        "fire",
        {1, "fire TIMES", [&](ScenarioContext& ctx, const std::vector<std::string>& w, std::string_view) {
             // `ctx.fail` supplies the false that stops the script, and the runner puts file and
             // line in front of its text. Checking first also means that stoi sees nothing but "1"
             // or "2".
             if (w[0] != "1" && w[0] != "2") return ctx.fail("fire once or twice");
             fired += std::stoi(w[0]);
             return true;
         }});
    ScenarioResult r = runScenario("fire 2\nfire 1\nfire 9\n", options);
    // 2 + 1 from the first two lines; the refused `fire 9` adds nothing.
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(r.line, 3);
    EXPECT_EQ(r.message, "fixture.scenario:3: fire once or twice");
}

TEST_F(ScenarioTest, ScriptFilesAreNamedInMessages) {
    std::ofstream(temp / "two.scenario") << "load Fixture\nexpect-scene Elsewhere\n";
    // The script is read from two.scenario, yet the message names fixture.scenario: a name set in
    // `options.file` wins over the path.
    ScenarioResult r = runScenarioFile((temp / "two.scenario").string(), options);
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.message, "fixture.scenario:2: active scene: expected \"Elsewhere\", found \"Fixture\"");
    options.file = "<script>";
    r = runScenarioFile((temp / "missing.scenario").string(), options);
    EXPECT_FALSE(r.ok);
    // A script that cannot be read has no line to point at, so the message gives the full path
    // instead of `options.file`.
    EXPECT_EQ(r.message, (temp / "missing.scenario").string() + ": cannot read the script");
}

} // namespace
