// The scenario commands for what a run keeps and what is in its scene: the settings store, static hand-over
// fields, files of the persistent folder, object counts, the sky, placing an object at a distance, and the
// waits for the log and for the HTTP requests in flight.

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "core/StaticFields.h"
#include "core/Transform.h"
#include "graphics/Graphics.h"
#include "net/HttpClient.h"
#include "platform/Folders.h"
#include "scenario/Scenario.h"
#include "support/LiveOpsServer.h"
#include "support/RawHttp.h"
#include "support/TempFolder.h"
#include "ui/Button.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qs;

namespace {

// Runs scripts against small scenes built in code and checks the failing line and message, then
// often the C++ variables, files or requests behind them. `run` wraps a scene builder into
// `options.setup` and hands the script to `runScenario`; tests that need a system or their own
// runtime fill `options` and call `runScenario` directly. The options and the temporary folder
// last for the whole test, so what one run stores there is seen by the next.
struct StateCommands : ::testing::Test {
    test::TempFolder temp;
    ScenarioOptions options;
    void SetUp() override {
        log::setQuiet(true);
        options.dataDir = temp.path();
        options.echo = false;
        options.file = "state.scenario";
    }
    /// Runs `script` on a scene built by `build`; the failing line (0 when it passed) and the message.
    std::pair<int, std::string> run(const std::string& script, std::function<void(Runtime&)> build = {}) {
        // `build` is captured by value in both lambdas because the setup stays in `options` after
        // this call returns. The scene is loaded before the script starts, so line numbers count
        // only the script's own lines.
        options.setup = [build](Runtime& rt) {
            rt.defineScene("Here", [build](Runtime& r) {
                if (build) build(r);
                return true;
            });
            rt.loadSceneNow("Here");
        };
        ScenarioResult r = runScenario(script, options);
        return {r.line, r.message};
    }
};

TEST_F(StateCommands, SettingsStoreKeys) {
    // A missing key satisfies both `absent` and 0, which is why the first two expectations can
    // stand side by side.
    EXPECT_EQ(run("expect-store ads absent\nexpect-store ads 0\nstore-set ads 3\nexpect-store ads 3\n"
                  "store-delete ads\nexpect-store ads absent\n")
                  .first,
              0);
    EXPECT_EQ(
        run("store-set isads 1\nexpect-store isads 0\n"),
        std::make_pair(2, std::string("state.scenario:2: settings-store key isads: expected 0, found 1")));
    EXPECT_EQ(run("store-set isads one\n").first, 1);
    // isads is still 1 from the run before last, since both runs use the same data folder and the
    // refused "one" did not remove it.
    EXPECT_EQ(run("expect-store isads absent\n").first, 1) << "the store is kept between runs, in the folder";
}

TEST_F(StateCommands, StaticFieldsByName) {
    // The global registry is given the addresses of these variables, so they are static and stay
    // valid after the test body returns.
    static int level = 1;
    static std::string server = "http://a";
    StaticFields::global().add("Test.level", &level);
    StaticFields::global().add("Test.server", &server);
    // Registered with a getter alone, which is what makes `set-static` on it fail as read-only
    // below.
    StaticFields::global().add("Test.readOnly", [](Json& out, std::string&) {
        out = 42;
        return true;
    });
    EXPECT_EQ(run("expect-static Test.level 1\nset-static Test.level 7\nexpect-static Test.level 7\n"
                  "set-static Test.server \"http://b\"\nexpect-static Test.readOnly 42\n")
                  .first,
              0);
    // Read from the variables themselves, so `set-static` must have written through the registered
    // pointers and not into a copy.
    EXPECT_EQ(level, 7);
    EXPECT_EQ(server, "http://b");
    struct Case {
        const char* line;
        const char* says;
    };
    // The last case relies on the level still being 7 from the run above, after the refused
    // "seven".
    for (const Case& c :
         {Case{"set-static Test.level \"seven\"", "Test.level: expected an integer"},
          Case{"set-static Test.readOnly 1", "Test.readOnly: the static field 'Test.readOnly' is read-only"},
          Case{"expect-static Test.nothing 1", "Test.nothing: no static field 'Test.nothing'"},
          Case{"expect-static Test.level 8", "Test.level: expected 8, found 7"}}) {
        auto [line, message] = run(std::string(c.line) + "\n");
        EXPECT_EQ(line, 1) << c.line;
        EXPECT_EQ(message, std::string("state.scenario:1: ") + c.says);
    }
    EXPECT_EQ(level, 7) << "a refused value changes nothing";
}

TEST_F(StateCommands, RemovesFilesOfThePersistentFolderOnly) {
    temp.write("saves/Saved GameData", "x");
    EXPECT_EQ(run("expect-file \"saves/Saved GameData\"\nremove-file \"saves/Saved GameData\"\n"
                  "expect-no-file \"saves/Saved GameData\"\n")
                  .first,
              0);
    // A second folder outside the data folder, with a real file that a wrong removal would delete.
    test::TempFolder outside;
    outside.write("keep.txt", "x");
    // A file that is not there, two relative paths that climb out of the folder, and an absolute
    // path to the existing file outside.
    for (const std::string& path : std::vector<std::string>{
             "missing.txt", "../keep.txt", "saves/../../keep.txt", outside.file("keep.txt")}) {
        EXPECT_EQ(run("remove-file " + path + "\n").first, 1) << path;
    }
    EXPECT_TRUE(std::filesystem::exists(outside.file("keep.txt")));
}

TEST_F(StateCommands, CountsSkyAndDistances) {
    // Two active enemies, one inactive and a crate, all with a Button. Inactive objects are not
    // counted, so the script expects 2 for the name Enemy and 3 for the component Button.
    auto build = [](Runtime& rt) {
        for (int i = 0; i < 3; ++i) {
            GameObject* e = rt.createObject("Enemy");
            e->addComponent<Button>();
            if (i == 2) e->setActive(false);
        }
        rt.createObject("Crate")->addComponent<Button>();
        GameObject* shooter = rt.createObject("Shooter");
        GameObject* muzzle = rt.createObject("Muzzle", &shooter->transform());
        // The muzzle sits 1 up and 0.5 ahead of the shooter, so placing by the muzzle and placing
        // by the shooter give different positions.
        muzzle->transform().setLocalPosition({0, 1, 0.5f});
        rt.createObject("Target")->transform().setPosition({0, 1, 100});
    };
    RenderSettings::setSkybox(SkyMaterial{"Night"});
    // With the muzzle as reference, it lands at z = 100 - 250 = -150 and the shooter 0.5 behind,
    // at -150.5. Without it, the shooter itself moves to 10 from the target along the line between
    // them, (0, 1, 250.5): y = 1 - 10/250.502 = 0.96008 and z is just above 90.
    EXPECT_EQ(run("expect-count name Enemy 2\nexpect-count component Button 3\nexpect-count name Nobody 0\n"
                  "expect-sky Night\n"
                  "place-at-distance Shooter Target 250 Shooter/Muzzle\n"
                  "expect-position Shooter/Muzzle [0, 1, -150]\nexpect-position Shooter [0, 0, -150.5]\n"
                  "place-at-distance Shooter Target 10\nexpect-position Shooter [0, 0.9600801, 90.0000763]\n",
                  build),
              std::make_pair(0, std::string()));
    EXPECT_EQ(
        run("expect-count name Enemy 3\n", build),
        std::make_pair(1, std::string("state.scenario:1: objects with the name Enemy: expected 3, found 2")));
    EXPECT_EQ(run("expect-sky Day\n", build).second,
              "state.scenario:1: sky material: expected \"Day\", found \"Night\"");
    EXPECT_EQ(run("expect-count colour Enemy 1\n", build).first, 1);
}

// A system that writes a log line at a given frame.
struct LateLine : System {
    // Counted up before the comparison, so the first frame is 1 and an `at` of 0 never matches.
    int frame = 0, at = 0;
    void input(float) override {
        if (++frame == at) log::info("the line");
    }
};

TEST_F(StateCommands, WaitsForALogLineWithinItsTime) {
    LateLine late;
    late.at = 30; // half a second at 60 frames a second
    // The runs reach `late` through a pointer, so its frame count carries over from one run to the
    // next.
    options.setup = [&late](Runtime& rt) { rt.addSystem(&late); };
    // 0.2 s is about 12 frames. The second run goes on to about frame 24, still short of 30, so
    // both time out.
    EXPECT_EQ(runScenario("wait-log 0.2 the line\n", options).line, 1);
    // `rfind` with position 0 finds the text only at the very start, so this is a prefix test.
    EXPECT_EQ(
        runScenario("wait-log 0.2 the line\n", options)
            .message.rfind("state.scenario:1: expected the log line \"the line\" within 0.2 s, found ", 0),
        0u);
    // Back to zero, so that the line comes at frame 30 of the roughly 60 that one second allows.
    late.frame = 0;
    EXPECT_TRUE(runScenario("wait-log 1 the line\nexpect-log the line\n", options).ok);
}

TEST_F(StateCommands, WaitsForTheRequestsInFlight) {
    test::LiveOpsServerOptions serverOptions;
    serverOptions.extraArgs = {"--quiet", "--fault", "/slow=slow:0.5,status:200"};
    test::LiveOpsServer server(serverOptions);
    ASSERT_TRUE(server.running()) << server.error();
    test::SilentPort silent;

    Runtime runtime;
    net::HttpClient http(runtime);
    // The client is tied to this runtime, so the script has to drive the same one for `wait-http`
    // to see its requests.
    options.runtime = &runtime;
    // A slow answer: a few frames of game time would run past it; waiting for the request does not.
    auto slow = http.get(server.url("/slow"));
    ScenarioResult r = runScenario("frames 2\nwait-http 30\n", options);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(slow->isDone());
    EXPECT_EQ(slow->responseCode(), 200);
    // Nothing may be left over, or the count of 1 in the next message would be wrong.
    EXPECT_EQ(http.inFlight(), 0u);

    // A request that never ends fails the wait at its time-out.
    auto hanging = http.get(silent.url("/"));
    r = runScenario("wait-http 0.3\n", options);
    EXPECT_EQ(r.message, "state.scenario:1: 1 HTTP request(s) still in flight after 0.300000 s");
    // The time-out ends the wait, not the request.
    EXPECT_FALSE(hanging->isDone());
}

} // namespace
