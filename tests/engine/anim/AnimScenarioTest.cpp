// The scenario commands that read and set animation, on a small scene of the real characters.

#include "anim/AnimAssets.h"
#include "platform/Folders.h"
#include "scenario/Scenario.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qs {
namespace {

// Runs short command scripts against a throwaway data folder and checks what the animation
// commands report. SetUp fills the folder with this scene and the real assets it names, each test
// passes a script to run(), and the returned result carries success, the failing line and a
// message. Walker is driven by a controller and Guard by a clip player whose clip names differ
// from their sources, so the scripts reach both kinds of component and must use the player's own
// names.
const char* kScene = R"({"format": 1, "objects": [
  {"name": "Walker", "components": [{"type": "Animator", "fields": {"controller": "Human"}}],
   "children": [
     {"name": "Look", "components": [{"type": "SkinnedMeshRenderer", "fields": {"mesh": "characters/civilian_coat"}}]},
     {"name": "Head", "transform": {"position": [0, 1.68, 0]},
      "components": [{"type": "FollowJoint", "fields": {"joint": "Head"}}]}]},
  {"name": "Guard", "components": [{"type": "Animation", "fields": {"clip": "IdlePose", "clips": [
     {"name": "IdlePose", "source": "Idle"}, {"name": "Fall", "source": "Death", "loop": false}]}}],
   "children": [{"name": "Look", "components": [{"type": "SkinnedMeshRenderer", "fields": {"mesh": "characters/target"}}]}]}
]})";

class AnimScenario : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path data = fs::path(QS_SOURCE_DIR) / "data";
        folder_.write("scenes/Walkers.json", kScene);
        fs::create_directories(folder_.file("meshes/characters"));
        fs::create_directories(folder_.file("animation"));
        for (const char* outfit : {"target.glb", "civilian_coat.glb"})
            fs::copy_file(data / "meshes/characters" / outfit,
                          folder_.file(std::string("meshes/characters/") + outfit));
        fs::copy_file(data / "animation/Human.json", folder_.file("animation/Human.json"));
        // Saved here and put back by TearDown, so that the folder a run works in does not remain
        // the data path of later tests.
        previousData_ = folders::applicationDataPath();
        anim::registerTypes();
        anim::registerScenarioCommands();
        // Dropped before and after a test, since the next test's assets come from a different
        // temporary folder.
        anim::clearAssets();
        options_.appDataDir = folder_.path();
        options_.dataDir = folder_.file("save");
    }
    void TearDown() override {
        anim::clearAssets();
        folders::setApplicationDataPath(previousData_);
    }
    ScenarioResult run(const std::string& script) { return runScenario(script, options_); }

    test::TempFolder folder_;
    ScenarioOptions options_;
    std::string previousData_;
};

TEST_F(AnimScenario, ReadsAndSetsStatesParametersClipsAndTimes) {
    // The time bounds are shares of a clip's pass, not seconds: 0.33 s into Run must read about
    // one half, and Fall, which does not loop, reads exactly 1 once 1.5 s have taken it past its
    // end. With time scale 0 the last wait still runs, but IdlePose stays at 0.
    ScenarioResult r = run("load Walkers\n"
                           "frames 1\n"
                           "expect-anim Walker state \"Idle\"\n"
                           "expect-anim Walker parameters/IsRun false\n"
                           "set-anim-param Walker IsRun true\n"
                           "frames 1\n"
                           "expect-anim Walker state \"Run\"\n"
                           "expect-anim Walker clip \"Run\"\n"
                           "seconds 0.33\n"
                           "expect-anim-time Walker [0.45, 0.56]\n"
                           "set-anim-trigger Walker Dead\n"
                           "frames 2\n"
                           "expect-anim Walker state \"Death\"\n"
                           "expect-anim Guard clip \"IdlePose\"\n"
                           "expect-anim Guard playing true\n"
                           "call Guard Animation play \"Fall\"\n"
                           "seconds 1.5\n"
                           "expect-anim Guard playing false\n"
                           "expect-anim-time Guard [1, 1]\n"
                           "time-scale 0\n"
                           "call Guard Animation play \"IdlePose\"\n"
                           "seconds 1\n"
                           "expect-anim-time Guard [0, 0]\n"
                           "print-anim Walker\n");
    EXPECT_TRUE(r.ok) << r.message;
}

TEST_F(AnimScenario, FailuresNameTheLineAndWhatWasFound) {
    struct Case {
        const char* line;
        // Only a part of the message has to match. The range is expected back without the space
        // that the script has in it.
        const char* message;
    };
    const Case cases[] = {
        {"expect-anim Walker state \"Walk\"", "expected \"Walk\", found \"Idle\""},
        {"expect-anim Walker mood 1", "has no 'mood'"},
        {"set-anim-param Guard IsRun true", "Guard has no Animator"},
        {"set-anim-param Walker IsRun \"yes\"", "expected true, false or a number"},
        {"expect-anim-time Walker [0.5]", "expected [MIN, MAX]"},
        {"expect-anim-time Walker [0.5, 0.9]", "expected within [0.5,0.9]"},
        {"print-anim Nobody", "Nobody"},
    };
    for (const Case& c : cases) {
        ScenarioResult r = run(std::string("load Walkers\nframes 1\n") + c.line + "\n");
        EXPECT_FALSE(r.ok) << c.line;
        EXPECT_EQ(r.line, 3) << c.line;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.line << " → " << r.message;
    }
}

} // namespace
} // namespace qs
