// The animation controller and the clip player as state machines, headless and without a model: clip
// lengths come from the data.

#include "AnimFixture.h"

#include "anim/Animation.h"
#include "anim/Animator.h"
#include "core/GameObject.h"
#include "core/Log.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

using test::AnimFixture;

// Idle (2 s loop) → Walk (1 s) on "Iswalk", Walk → Run (0.5 s) above 3 on "Speed", any → Death (once, 1 s)
// on the trigger "Die", Hit → Idle when its pass ends.
const char* kController = R"({
  "format": 1,
  "parameters": [
    {"name": "Iswalk", "type": "bool"}, {"name": "Speed", "type": "float", "default": 0},
    {"name": "Die", "type": "trigger"}, {"name": "Hurt", "type": "trigger"}
  ],
  "entry": "Idle",
  "states": [
    {"name": "Idle", "length": 2}, {"name": "Walk", "length": 1}, {"name": "Run", "length": 0.5},
    {"name": "Death", "length": 1, "loop": false}, {"name": "Hit", "length": 0.5, "loop": false}
  ],
  "transitions": [
    {"from": "*", "to": "Death", "when": [{"param": "Die"}], "blend": 0},
    {"from": "Idle", "to": "Walk", "when": [{"param": "Iswalk", "is": true}], "blend": 0.5},
    {"from": "Walk", "to": "Idle", "when": [{"param": "Iswalk", "is": false}], "blend": 0.5},
    {"from": "Walk", "to": "Run", "when": [{"param": "Speed", "above": 3}], "blend": 0.25},
    {"from": "Idle", "to": "Hit", "when": [{"param": "Hurt"}], "blend": 0},
    {"from": "Hit", "to": "Idle", "exitTime": 1, "blend": 0}
  ]
})";

struct ControllerTest : AnimFixture {
    Animator* animator = nullptr;
    ControllerTest() {
        writeController("Test", kController);
        GameObject* obj = rt.createObject("Walker");
        animator = obj->addComponent<Animator>();
        animator->controller = "Test";
    }
};

TEST(AnimatorController, BooleanTransitionCrossFadesOverItsBlendTime) {
    ControllerTest t;
    t.frames(1);
    EXPECT_EQ(t.animator->currentState(), "Idle");
    t.animator->setBool("Iswalk", true);
    EXPECT_TRUE(t.animator->getBool("Iswalk"));
    t.frames(1);
    EXPECT_EQ(t.animator->currentState(), "Walk");
    EXPECT_TRUE(t.animator->inTransition());
    t.frames(31); // past the 0.5 s blend
    EXPECT_FALSE(t.animator->inTransition());
    // A 1 s clip entered at the end of a frame's step, 31 steps ago.
    EXPECT_NEAR(t.animator->normalizedTime(), 31.0 / 60.0, 1e-3);
    t.animator->setBool("Iswalk", false);
    t.frames(1);
    EXPECT_EQ(t.animator->currentState(), "Idle");
}

TEST(AnimatorController, FloatConditionsTriggersAndExitTime) {
    ControllerTest t;
    t.animator->setBool("Iswalk", true);
    t.frames(2);
    t.animator->setFloat("Speed", 3); // not above 3
    t.frames(2);
    EXPECT_EQ(t.animator->currentState(), "Walk");
    t.animator->setFloat("Speed", 3.5f);
    t.frames(1);
    EXPECT_EQ(t.animator->currentState(), "Run");

    // A trigger fires once and is used up by the transition.
    t.animator->setTrigger("Die");
    t.frames(1);
    EXPECT_EQ(t.animator->currentState(), "Death");
    EXPECT_EQ(t.animator->parameters()["Die"], false);
    t.frames(120);
    EXPECT_EQ(t.animator->currentState(), "Death");
    EXPECT_FLOAT_EQ(t.animator->normalizedTime(), 1); // a once clip stops at its end

    // Exit time without conditions: back to Idle once the Hit clip's pass is over.
    ControllerTest h;
    h.frames(1);
    h.animator->setTrigger("Hurt");
    h.frames(1);
    EXPECT_EQ(h.animator->currentState(), "Hit");
    h.frames(29); // 0.483 s of a 0.5 s clip
    EXPECT_EQ(h.animator->currentState(), "Hit");
    h.frames(2);
    EXPECT_EQ(h.animator->currentState(), "Idle");
}

TEST(AnimatorController, PlaybackSpeedAndTimeScaleZero) {
    ControllerTest t;
    t.frames(1);
    float start = t.animator->normalizedTime();
    t.animator->setSpeed(2);
    t.frames(30); // 0.5 s at double speed: half of the 2 s Idle clip
    EXPECT_NEAR(t.animator->normalizedTime() - start, 0.5, 1e-3);

    // Time scale 0 freezes time and the state machine: a transition waits for time to run again.
    t.rt.setTimeScale(0);
    float frozen = t.animator->normalizedTime();
    t.animator->setBool("Iswalk", true);
    t.frames(60);
    EXPECT_FLOAT_EQ(t.animator->normalizedTime(), frozen);
    EXPECT_EQ(t.animator->currentState(), "Idle");
    t.rt.setTimeScale(1);
    t.frames(1);
    EXPECT_EQ(t.animator->currentState(), "Walk");
}

TEST(AnimatorController, UnknownParametersAndMissingDefinitionsAreHarmless) {
    LogCapture log;
    ControllerTest t;
    t.animator->setBool("NoSuchFlag", true);
    t.animator->setBool("NoSuchFlag", true);
    t.animator->setFloat("Iswalk", 2); // a bool, not a float
    EXPECT_FALSE(t.animator->getBool("NoSuchFlag"));
    t.frames(2);
    EXPECT_EQ(t.animator->currentState(), "Idle");
    int lines = 0;
    for (const auto& line : log.lines())
        if (line.text.find("NoSuchFlag") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);

    GameObject* obj = t.rt.createObject("Nobody");
    auto* missing = obj->addComponent<Animator>();
    missing->controller = "Missing";
    missing->setBool("IsRun", true);
    t.frames(2);
    EXPECT_EQ(missing->currentState(), "");
    EXPECT_FALSE(missing->getBool("IsRun"));
}

TEST(AnimatorController, BadDefinitionsAreRefusedWithWhereAndWhat) {
    struct Case {
        const char* json;
        const char* pointer;
    };
    const Case cases[] = {
        {R"({"states": []})", "/states"},
        {R"({"states": [{"name": "A"}], "entry": "B"})", "/entry"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "/states/1/name"},
        {R"({"states": [{"name": "A", "length": -1}]})", "/states/0/length"},
        {R"({"states": [{"name": "A"}], "transitions": [{"to": "B", "exitTime": 1}]})", "/transitions/0/to"},
        {R"({"states": [{"name": "A"}], "transitions": [{"to": "A"}]})", "/transitions/0"},
        {R"({"states": [{"name": "A"}], "transitions": [{"to": "A", "when": [{"param": "X", "is": true}]}]})",
         "/transitions/0/when/0/param"},
        {R"({"parameters": [{"name": "F", "type": "float"}], "states": [{"name": "A"}],
             "transitions": [{"to": "A", "when": [{"param": "F", "is": true}]}]})",
         "/transitions/0/when/0"},
        {R"({"parameters": [{"name": "B", "type": "colour"}], "states": [{"name": "A"}]})",
         "/parameters/0/type"},
        {R"({"format": 2, "states": [{"name": "A"}]})", "/format"},
        {R"({"parameters": [{"name": "B"}], "states": [{"name": "A"}],
             "transitions": [{"to": "A", "whne": [{"param": "B", "is": true}], "exitTime": 1}]})",
         "/transitions/0/whne"},
        {R"({"states": [{"name": "A", "clips": "A"}]})", "/states/0/clips"},
    };
    for (const Case& c : cases) {
        anim::ControllerDef def;
        data::DataError err;
        EXPECT_FALSE(anim::parseController(Json::parse(c.json), def, err)) << c.json;
        EXPECT_EQ(err.pointer, c.pointer) << c.json << " → " << err.message();
    }
}

// The clip player, with clips given by length.
struct PlayerTest : AnimFixture {
    Animation* player = nullptr;
    PlayerTest() {
        GameObject* obj = rt.createObject("Enemy");
        player = obj->addComponent<Animation>();
        player->clips = {
            {"IdlePose", "", true, 1, 2}, {"RunPose", "", true, 1, 1}, {"Fall", "", false, 1, 0.5f}};
    }
};

TEST(AnimationPlayer, CrossFadeWeightsSumToOneAndEndOnTheNewClip) {
    PlayerTest t;
    t.player->play("IdlePose");
    t.frames(6);
    t.player->crossFade("RunPose", 0.3f);
    EXPECT_EQ(t.player->currentClip(), "RunPose");
    float last = 0;
    for (int i = 0; i < 24; ++i) {
        t.frames(1);
        // Asking again every frame, as game code does, neither restarts the clip nor the fade.
        t.player->crossFade("RunPose", 0.3f);
        float run = t.player->weight("RunPose"), idle = t.player->weight("IdlePose");
        EXPECT_NEAR(run + idle, 1, 1e-5) << "frame " << i;
        EXPECT_GE(run, last);
        last = run;
    }
    EXPECT_FLOAT_EQ(t.player->weight("RunPose"), 1);
    EXPECT_FLOAT_EQ(t.player->weight("IdlePose"), 0);
    EXPECT_FALSE(t.player->isPlaying("IdlePose"));
    EXPECT_TRUE(t.player->isPlaying("RunPose"));
    EXPECT_NEAR(t.player->normalizedTime(), 24.0 / 60.0, 1e-3);

    // A fade back mid-way starts from the weights of the moment and still sums to one.
    t.player->crossFade("IdlePose", 0.5f);
    t.frames(3);
    t.player->crossFade("Fall", 0.2f);
    for (int i = 0; i < 15; ++i) {
        t.frames(1);
        EXPECT_NEAR(t.player->weight("RunPose") + t.player->weight("IdlePose") + t.player->weight("Fall"), 1,
                    1e-5);
    }
    EXPECT_FLOAT_EQ(t.player->weight("Fall"), 1);
}

TEST(AnimationPlayer, QueuedClipStartsWhenTheCurrentOneEnds) {
    PlayerTest t;
    t.player->playQueued("IdlePose"); // nothing plays: at once
    EXPECT_EQ(t.player->currentClip(), "IdlePose");
    t.player->play("Fall");
    t.player->playQueued("RunPose");
    t.frames(29); // 0.483 s of the 0.5 s once clip
    EXPECT_EQ(t.player->currentClip(), "Fall");
    EXPECT_EQ(t.player->queuedCount(), 1u);
    t.frames(2);
    EXPECT_EQ(t.player->currentClip(), "RunPose");
    EXPECT_TRUE(t.player->isPlaying());
    EXPECT_LT(t.player->normalizedTime(), 0.05);

    // A looping clip ends at the end of its pass; a once clip with nothing queued stops on its last frame.
    t.player->playQueued("Fall");
    t.frames(61);
    EXPECT_EQ(t.player->currentClip(), "Fall");
    t.frames(31);
    EXPECT_FALSE(t.player->isPlaying());
    EXPECT_FLOAT_EQ(t.player->normalizedTime(), 1);
}

TEST(AnimationPlayer, TimeScaleZeroFreezesAndUnknownClipsAreLogged) {
    LogCapture log;
    PlayerTest t;
    t.player->play("RunPose");
    t.frames(10);
    float before = t.player->normalizedTime();
    t.rt.setTimeScale(0);
    t.player->crossFade("IdlePose", 0.3f);
    t.frames(60);
    EXPECT_FLOAT_EQ(t.player->normalizedTime(), 0); // the new clip has not moved
    EXPECT_NEAR(t.player->weight("RunPose"), 1, 1e-6);
    t.rt.setTimeScale(1);
    t.frames(30);
    EXPECT_FLOAT_EQ(t.player->weight("IdlePose"), 1);
    EXPECT_GT(before, 0);

    t.player->play("Dance");
    t.player->crossFade("Dance", 1);
    EXPECT_EQ(t.player->currentClip(), "IdlePose");
    EXPECT_FALSE(t.player->hasClip("Dance"));
    int lines = 0;
    for (const auto& line : log.lines())
        if (line.text.find("Dance") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

} // namespace
} // namespace qs
