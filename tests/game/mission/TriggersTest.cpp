// The mission's trigger volumes on real physics: escapes, mines and the ring course.

#include "mission/EventManager.h"
#include "mission/GameOver.h"
#include "mission/GamePlay.h"
#include "mission/MissionTriggers.h"

#include "state/Global.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "physics/Collider.h"
#include "physics/PhysicsWorld.h"

#include <gtest/gtest.h>

namespace {

// The world is built on rt and declared after it, so it is created later and destroyed earlier
// than the runtime it refers to.
struct TriggersTest : ::testing::Test {
    qs::Runtime rt;
    qs::PhysicsWorld world{rt};
    void SetUp() override {
        GameOver::leveldone = GameOver::levelfail = GameOver::innocent = false;
        Global::isGameOver = false;
        rt.defineScene("GameOver", [](qs::Runtime&) { return true; });
        rt.defineScene("Mission", [](qs::Runtime&) { return true; });
        ASSERT_TRUE(rt.loadSceneNow("Mission"));
    }
    void TearDown() override { Global::isGameOver = false; }

    qs::GameObject* volume(const char* name, qs::Vec3 at) {
        qs::GameObject* v = rt.createObject(name);
        v->transform().setPosition(at);
        auto* box = v->addComponent<qs::BoxCollider>();
        // The box reaches 1 unit from its centre on each axis, so a body placed at the same point
        // is well inside it.
        box->setSize({2, 2, 2});
        box->setIsTrigger(true);
        return v;
    }
    /// A character whose body part carries the collider, as the mission's characters do.
    qs::GameObject* character(const std::string& tag, qs::Vec3 at) {
        qs::GameObject* c = rt.createObject(tag + "-character");
        c->setTag(tag);
        c->transform().setPosition(at);
        // The collider is on a child while the tag is on the parent, so a trigger has to get from
        // the part it touched to the character that owns it.
        rt.createObject("Body", &c->transform())->addComponent<qs::SphereCollider>()->setRadius(0.3f);
        return c;
    }
    // Moves the character in one jump, then steps twice so that physics notices the overlap and
    // the trigger's effects take place.
    void walkInto(qs::GameObject* who, qs::Vec3 to) {
        who->transform().setPosition(to);
        rt.step(1.0f / 30);
        rt.step(1.0f / 30);
    }
};

TEST_F(TriggersTest, EscapeVolumeFailsForTargetsAndPrisonersOnly) {
    struct Case {
        const char* tag;
        bool fails;
    } cases[] = {{"civilian", false}, {"Player", false}, {"prisoner", true}, {"Enemy", true}};
    for (const Case& c : cases) {
        // Loading the scene again clears the volume and character of the previous row and returns
        // from GameOver after a failing one.
        ASSERT_TRUE(rt.loadSceneNow("Mission"));
        GameOver::levelfail = false;
        volume("Escape", {0, 0, 20})->addComponent<levelfailed>();
        qs::GameObject* who = character(c.tag, {0, 0, 0});
        // A step with the character 20 units away comes first, so the later overlap counts as an
        // entry.
        rt.step(1.0f / 30);
        walkInto(who, {0, 0, 20});
        EXPECT_EQ(GameOver::levelfail, c.fails) << c.tag;
        EXPECT_FALSE(GameOver::innocent);
        EXPECT_EQ(rt.activeSceneName(), c.fails ? "GameOver" : "Mission") << c.tag;
    }
}

TEST_F(TriggersTest, MineBlowsUpATargetWithoutAKillAndIgnoresOthers) {
    qs::GameObject* boom = rt.createObject("Explosion");
    // The explosion is an inactive template; the mine must leave it alone and create a copy, found
    // below under its "(Clone)" name.
    boom->setActive(false);
    qs::GameObject* mine = volume("Mine", {5, 0, 5});
    mine->addComponent<MineController>()->explosion = boom;
    auto* hub = rt.createObject("Hub")->addComponent<EventManager>();
    int kills = 0;
    hub->EnemyKilled.addListener(*hub, [&] { ++kills; });
    qs::GameObject* civilian = character("civilian", {0, 0, 0});
    qs::GameObject* target = character("Enemy", {0, 0, -5});
    rt.step(1.0f / 30);

    qs::LogCapture log;
    // The civilian's tag is logged, so the mine did notice the touch, but it stays in place and
    // the game goes on.
    walkInto(civilian, {5, 0, 5});
    EXPECT_TRUE(log.contains("civilian"));
    EXPECT_NE(rt.find("Mine"), nullptr);
    EXPECT_FALSE(Global::isGameOver);

    // Held as a reference that empties on destruction, because the raw pointer must not be used
    // after the blast.
    qs::Ref<qs::GameObject> targetRef = target;
    walkInto(target, {5, 0, 5});
    EXPECT_TRUE(log.contains("Enemy"));
    EXPECT_TRUE(Global::isGameOver);
    EXPECT_FALSE(targetRef);
    EXPECT_EQ(rt.find("Mine"), nullptr);
    qs::GameObject* copy = rt.find("Explosion(Clone)");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(qs::approxEqual(copy->transform().position(), qs::Vec3{5, 0, 5}));
    // The target is removed without an EnemyKilled event, so a death by mine doesn't count towards
    // the mission's targets.
    EXPECT_EQ(kills, 0);
}

TEST_F(TriggersTest, TwelfthRingShowsTheEndPanelAndCompletesFiveSecondsLater) {
    auto* gp = rt.createObject("Mission")->addComponent<GamePlay>();
    gp->LevelEndPannel = rt.createObject("LevelEnd");
    gp->LevelEndPannel->setActive(false);
    qs::GameObject* flyer = rt.createObject("Flyer");
    flyer->addComponent<qs::SphereCollider>()->setRadius(0.3f);
    auto* counter = flyer->addComponent<trigger>();
    // Thirteen rings stand 10 units apart and each is 2 deep (the first spans z from 9 to 11), so
    // the flyer is never in two at once and each visit counts one ring.
    for (int i = 0; i < 13; ++i) {
        qs::GameObject* ring = volume("Ring", {0, 0, 10.0f * (i + 1)});
        ring->setTag("ring");
    }
    rt.step(1.0f / 30);
    rt.setTimeScale(1); // the mission's scene start froze it under the briefing
    for (int i = 0; i < 12; ++i)
        walkInto(flyer, {0, 0, 10.0f * (i + 1)});
    EXPECT_EQ(counter->ringcount, 12);
    EXPECT_NE(rt.find("LevelEnd"), nullptr);
    // The twelfth ring starts a delayed call; the scene changes when that call falls due, not at
    // the ring.
    EXPECT_TRUE(counter->isInvoking("gameover"));
    walkInto(flyer, {0, 0, 130}); // a thirteenth ring schedules nothing more
    EXPECT_EQ(counter->ringcount, 13);
    // The completion is due 5 s after the twelfth ring, 0.1 s of which have passed.
    for (int i = 0; i < 145; ++i)
        rt.step(1.0f / 30);
    // 145 steps last about 4.83 seconds, or 4.93 with the 0.1 already passed, so the mission is
    // still active. Three more steps bring it to about 5.03.
    EXPECT_EQ(rt.activeSceneName(), "Mission");
    for (int i = 0; i < 3; ++i)
        rt.step(1.0f / 30);
    EXPECT_EQ(rt.activeSceneName(), "GameOver");
    EXPECT_TRUE(GameOver::leveldone);
}

} // namespace
