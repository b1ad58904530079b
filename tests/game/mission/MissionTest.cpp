// The mission controller: level set-up with the chosen gun, sky and light by hour, the briefing freeze, kill
// counting, the failure and completion delays, and the pause.

#include "mission/EventManager.h"
#include "mission/GameOver.h"
#include "mission/GamePlay.h"
#include "mission/MissionTextTyping.h"
#include "mission/ScoreManager.h"

#include "menus/LevelSelection.h"
#include "shop/VehicleSelection.h"

#include "core/Runtime.h"
#include "net/Reachability.h"

#include <gtest/gtest.h>

namespace {

/// A mission scene of three levels built in code, with five gun templates and a scene gun.
struct MissionScene {
    // Panels, levels and guns start inactive. The tests take a null from rt.find to mean "not
    // shown", so whatever they find later was switched on or created by the mission.
    static void build(qs::Runtime& rt) {
        qs::GameObject* root = rt.createObject("Mission");
        auto* gp = root->addComponent<GamePlay>();
        root->addComponent<EventManager>();
        root->addComponent<ScoreManager>();
        qs::GameObject* rig = rt.createObject("Player");
        qs::GameObject* holder = rt.createObject("WeaponHolder", &rig->transform());
        gp->player = rig;
        gp->parent = holder;
        // Valid gun choices are 0 to 4; for any other choice tested, the mission falls back to the
        // scene gun set below.
        for (int i = 0; i < 5; ++i) {
            qs::GameObject* gun = rt.createObject("gun" + std::to_string(i));
            gun->setActive(false);
            gp->gunlist.push_back(gun);
        }
        qs::GameObject* sceneGun = rt.createObject("sceneGun");
        sceneGun->setActive(false);
        gp->selectedgun = sceneGun;
        // Kills needed by levels 1, 2 and 3. The zero on level 2 is the target that a kill count
        // can never meet.
        const int targets[] = {3, 0, 1};
        for (int n = 1; n <= 3; ++n) {
            Levels l;
            l.LevelsObject = rt.createObject("Level" + std::to_string(n));
            l.LevelsObject->setActive(false);
            l.LevelShortHelp = rt.createObject("Help" + std::to_string(n));
            l.LevelShortHelp->setActive(false);
            qs::GameObject* start = rt.createObject("Start" + std::to_string(n));
            // Each level gets its own start, so a wrong level shows in the player's position:
            // level 2 starts at x = 20, turned by 180 degrees.
            start->transform().setPosition({10.0f * n, 0, 5});
            start->transform().setRotation(qs::Quat::euler({0, 90.0f * n, 0}));
            l.Playerpos = &start->transform();
            l.TotalEnemyForKilled = targets[n - 1];
            gp->level.push_back(l);
        }
        gp->SkyboxDay.name = "day";
        gp->skyboxNight.name = "night";
        qs::GameObject* sun = rt.createObject("Sun");
        auto* light = sun->addComponent<qs::Light>();
        // Differs from both intensities the mission sets, 1.4 and 0.5, so an hour that leaves the
        // light alone can be told apart.
        light->intensity = 0.9f;
        gp->dirc = light;
        gp->PauseDialouge = rt.createObject("Pause");
        gp->PauseDialouge->setActive(false);
        gp->AmmoEnded = rt.createObject("AmmoEnded");
        gp->AmmoEnded->setActive(false);
        gp->internetconnectionerror = rt.createObject("NoNetwork");
        gp->internetconnectionerror->setActive(false);
    }
};

// Each test gets a fresh runtime, but the chosen level and gun, the result flags and the network
// override are static and outlive it. SetUp therefore resets them before a scene is built;
// otherwise one test's choice or result would leak into the next.
struct MissionTest : ::testing::Test {
    qs::Runtime rt;
    void SetUp() override {
        LevelSelection::forget();
        VehicleSelection::forget();
        GameOver::leveldone = GameOver::levelfail = GameOver::innocent = false;
        GameOver::Score = 0;
        qs::net::setReachabilityOverride(qs::net::Reachability::LocalNetwork);
        rt.defineScene("MyScene", [](qs::Runtime& r) {
            MissionScene::build(r);
            return true;
        });
        // An empty scene is enough: the tests only check that it became the active one and what
        // the static result holds.
        rt.defineScene("GameOver", [](qs::Runtime&) { return true; });
    }
    void TearDown() override { qs::net::clearReachabilityOverride(); }

    // Stands in for the menus: records a level number, counted from 1, and a gun index, counted
    // from 0. With a negative gun no VehicleSelection is created, as if the shop had never been
    // opened. The menu object is kept across scene loads.
    void pick(int levelNumber, int gun = -1) {
        qs::GameObject* menu = rt.createObject("LevelMenu");
        rt.dontDestroyOnLoad(menu);
        auto* ls = menu->addComponent<LevelSelection>();
        ls->CurrentLevel = levelNumber;
        rt.step(0.1f); // its scene start records the instance
        if (gun >= 0) menu->addComponent<VehicleSelection>()->PlayerID = gun;
    }
    // On return the level and the gun are already set up, but the scene start has not run; that
    // takes the next step. A failed load is reported without stopping the test, so the pointer may
    // be null.
    GamePlay* load() {
        EXPECT_TRUE(rt.loadSceneNow("MyScene"));
        return GamePlay::instance.get();
    }
    void seconds(double s, float dt = 0.1f) {
        // The added 0.5 rounds to the nearest step. 4.9 / 0.1f comes out just below 49 and would
        // otherwise be cut to 48 steps. These are frames, not game time: under a time scale of 0
        // they pass without bringing a delayed call nearer.
        for (int i = 0; i < static_cast<int>(s / dt + 0.5); ++i)
            rt.step(dt);
    }
    void startPlay(GamePlay* gp) {
        // This step has to come first: the scene start sets the pause and the zero time scale, and
        // would undo the two lines below.
        rt.step(0.1f); // scene start: frozen under the briefing
        gp->IsPause = false;
        rt.setTimeScale(1);
    }
};

TEST_F(MissionTest, SetUpBuildsTheChosenLevelWithTheChosenGun) {
    // Covers no choice, both ends of the gun list, and 5, the first index past its end.
    struct Case {
        int gunIndex; // -1: the shop never ran
        const char* gunTemplate;
    } cases[] = {{-1, "sceneGun"}, {0, "gun0"}, {4, "gun4"}, {5, "sceneGun"}};
    for (const Case& c : cases) {
        VehicleSelection::forget();
        pick(2, c.gunIndex);
        GamePlay* gp = load();
        ASSERT_NE(gp, nullptr);
        ASSERT_NE(gp->gun(), nullptr);
        // The suffix shows that the player holds a copy and not the template itself.
        EXPECT_EQ(gp->gun()->name(), std::string(c.gunTemplate) + "(Clone)") << c.gunIndex;
        EXPECT_EQ(gp->gun()->transform().parent(), &rt.find("WeaponHolder")->transform());
        EXPECT_NE(rt.find("Level2"), nullptr);
        EXPECT_NE(rt.find("Help2"), nullptr);
        EXPECT_EQ(rt.find("Level1"), nullptr);
        EXPECT_TRUE(qs::approxEqual(rt.find("Player")->transform().position(), qs::Vec3{20, 0, 5}));
        EXPECT_TRUE(qs::approxEqual(rt.find("Player")->transform().rotation(), qs::Quat::euler({0, 180, 0})));
    }
}

TEST_F(MissionTest, TheChoicesOutliveTheirScreensScenes) {
    // Unlike the menu object in pick, these screens are not kept across loads, so only the
    // recorded choices can reach the mission.
    rt.defineScene("LevelSelection", [](qs::Runtime& r) {
        auto* screen = r.createObject("Screen")->addComponent<LevelSelection>();
        screen->CurrentLevel = 3;
        r.createObject("Shop")->addComponent<VehicleSelection>()->PlayerID = 4;
        return true;
    });
    ASSERT_TRUE(rt.loadSceneNow("LevelSelection"));
    rt.step(0.1f);
    GamePlay* gp = load(); // the screens' scene is gone
    EXPECT_EQ(gp->levelNumber(), 3);
    EXPECT_EQ(gp->gun()->name(), "gun4(Clone)");
    rt.step(0.1f);
    gp->Restart(); // the same level with the same gun
    rt.step(0.1f);
    // Restart loads the scene again, so the controller is read anew from instance; gp belonged to
    // the scene that was replaced.
    EXPECT_EQ(GamePlay::instance->levelNumber(), 3);
    EXPECT_EQ(GamePlay::instance->gun()->name(), "gun4(Clone)");
}

TEST_F(MissionTest, WithoutLevelSelectionTheMissionPlaysLevelOne) {
    GamePlay* gp = load();
    EXPECT_EQ(gp->levelNumber(), 1);
    EXPECT_NE(rt.find("Level1"), nullptr);
}

TEST_F(MissionTest, SkyAndLightByTheHourReadWhenTheSceneLoads) {
    // The hours sit on both sides of each change. Night runs from 18 through 7, but only 18 to 23
    // dims the light to 0.5; from 0 to 7 it keeps the scene's 0.9. Day, 8 to 17, sets 1.4.
    struct Case {
        int hour;
        const char* sky;
        float intensity;
    } cases[] = {{17, "day", 1.4f},  {18, "night", 0.5f}, {23, "night", 0.5f},
                 {0, "night", 0.9f}, {7, "night", 0.9f},  {8, "day", 1.4f}};
    for (const Case& c : cases) {
        rt.localClock().hour = c.hour;
        GamePlay* gp = load();
        rt.localClock().hour = 12; // read once, at load
        rt.step(0.1f);
        EXPECT_EQ(qs::RenderSettings::skybox().name, c.sky) << c.hour;
        EXPECT_FLOAT_EQ(gp->dirc->intensity, c.intensity) << c.hour;
    }
}

TEST_F(MissionTest, SceneStartFreezesUnderTheBriefing) {
    GamePlay* gp = load();
    rt.step(0.1f);
    EXPECT_TRUE(gp->IsPause);
    EXPECT_EQ(rt.time().timeScale, 0);
    EXPECT_FALSE(gp->FirstFire);
    EXPECT_EQ(gp->EnemyCount, 0);
}

TEST_F(MissionTest, KillsCompleteTheLevelByEqualityAfterFiveSeconds) {
    pick(1); // three targets
    GamePlay* gp = load();
    startPlay(gp);
    EventManager* hub = EventManager::instance.get();
    ScoreManager::instance->Score = 500;
    ScoreManager::instance->BestDistance = 120;
    hub->EnemyKilled.invoke();
    hub->EnemyKilled.invoke();
    EXPECT_FALSE(gp->isInvoking("levelcomplete"));
    // The third kill makes the count equal to the target: it schedules the completion and copies
    // the score and best distance to GameOver at that moment. The fourth makes it 4, which no
    // longer equals 3, so the later 900 is not copied.
    hub->EnemyKilled.invoke();
    EXPECT_TRUE(gp->isInvoking("levelcomplete"));
    EXPECT_EQ(GameOver::Score, 500);
    EXPECT_EQ(GameOver::BestDistance, 120);
    ScoreManager::instance->Score = 900;
    hub->EnemyKilled.invoke(); // a fourth kill changes nothing
    EXPECT_EQ(GameOver::Score, 500);
    // 4.9 s and then 5.1 s in total bracket the five-second delay.
    seconds(4.9);
    EXPECT_EQ(rt.activeSceneName(), "MyScene");
    seconds(0.2);
    EXPECT_EQ(rt.activeSceneName(), "GameOver");
    EXPECT_TRUE(GameOver::leveldone);
    EXPECT_FALSE(GameOver::levelfail);
}

TEST_F(MissionTest, ALevelWithATargetOfZeroNeverCompletesByKills) {
    pick(2);
    GamePlay* gp = load();
    startPlay(gp);
    for (int i = 0; i < 3; ++i)
        EventManager::instance->EnemyKilled.invoke();
    // Longer than the completion delay, so a completion scheduled by one of the kills would have
    // shown by now.
    seconds(6);
    EXPECT_EQ(rt.activeSceneName(), "MyScene");
    EXPECT_EQ(gp->EnemyCount, 3);
}

TEST_F(MissionTest, ACivilianKillFailsAfterTwoSecondsAndWinsTheRaceAgainstCompletion) {
    pick(3); // one target
    GamePlay* gp = load();
    startPlay(gp);
    EventManager::instance->EnemyKilled.invoke();
    seconds(1);
    EventManager::instance->CivilianKilled.invoke(); // runs at 3 s, before the completion at 5 s
    // 3.1 s after the target's kill: past the failure due at 3 s, short of the completion due at 5
    // s.
    seconds(2.1);
    EXPECT_EQ(rt.activeSceneName(), "GameOver");
    EXPECT_TRUE(GameOver::levelfail);
    EXPECT_TRUE(GameOver::innocent);
    EXPECT_FALSE(GameOver::leveldone);
}

TEST_F(MissionTest, PauseDelaysTheResultUntilResume) {
    pick(3);
    GamePlay* gp = load();
    startPlay(gp);
    EventManager::instance->EnemyKilled.invoke();
    seconds(2);
    gp->PauseButtonClick();
    EXPECT_TRUE(gp->IsPause);
    EXPECT_TRUE(rt.find("Pause"));
    // The paused time must not count. Two seconds were played before it and 3.1 follow the resume,
    // which makes 5.1 s, just over the delay of five.
    seconds(10);
    EXPECT_EQ(rt.activeSceneName(), "MyScene");
    gp->Resume();
    EXPECT_EQ(rt.find("Pause"), nullptr);
    seconds(3.1);
    EXPECT_EQ(rt.activeSceneName(), "GameOver");
    EXPECT_TRUE(GameOver::leveldone);
}

TEST_F(MissionTest, NoNetworkPanelFollowsReachability) {
    GamePlay* gp = load();
    startPlay(gp);
    EXPECT_EQ(rt.find("NoNetwork"), nullptr);
    qs::net::setReachabilityOverride(qs::net::Reachability::NotReachable);
    rt.step(0.1f);
    EXPECT_NE(rt.find("NoNetwork"), nullptr);
    // A carrier connection counts as a network just as the local one does.
    qs::net::setReachabilityOverride(qs::net::Reachability::Carrier);
    rt.step(0.1f);
    EXPECT_EQ(rt.find("NoNetwork"), nullptr);
}

/// The briefing panel of a mission scene, with three levels of texts.
qs::GameObject* briefing(qs::Runtime& rt) {
    qs::GameObject* panel = rt.createObject("Briefing");
    auto* typing = panel->addComponent<MissionTextTyping>();
    auto text = [&](const char* name) {
        auto* t = rt.createObject(name, &panel->transform())->addComponent<qs::Text>();
        // The prompt is part of the scene's text, and the briefing must append to it, not replace
        // it.
        t->text = "> ";
        return t;
    };
    typing->txt = text("Story");
    typing->_name = text("Name");
    typing->_location = text("Location");
    // The 300 characters of the fourth story prove that the whole text is there after a single
    // frame and is not typed out over time.
    typing->story = {"s1", "s2", "s3", std::string(300, 'x')};
    typing->name = {"n1", "n2", "n3", "n4"};
    typing->location = {"l1", "l2", "l3", "l4"};
    return panel;
}

TEST_F(MissionTest, BriefingIsFilledInTheFirstFrameAfterLoadingEvenWhileFrozen) {
    // Level 4 takes the entry at index 3, the last in each list.
    pick(4);
    rt.defineScene("Briefed", [](qs::Runtime& r) {
        MissionScene::build(r);
        briefing(r);
        return true;
    });
    ASSERT_TRUE(rt.loadSceneNow("Briefed"));
    auto* typing = rt.find("Briefing")->getComponent<MissionTextTyping>();
    rt.step(0.1f); // scene start freezes the time
    EXPECT_EQ(rt.time().timeScale, 0);
    EXPECT_EQ(typing->txt->text, "> " + std::string(300, 'x'));
    EXPECT_EQ(typing->_name->text, "> n4");
    EXPECT_EQ(typing->_location->text, "> l4");
}

/// Presses the briefing's OK in its first frame, as a player's click would (after the scene start).
class PressOk : public qs::Behaviour {
public:
    void update() override {
        // Once the panel is gone find returns null, so later frames press nothing.
        if (auto* panel = qs::Runtime::current().find("Briefing"))
            panel->getComponent<MissionTextTyping>()->ok();
    }
};

TEST_F(MissionTest, OkInTheFirstFrameStartsTheMissionAndRemovesThePanel) {
    rt.defineScene("Briefed", [](qs::Runtime& r) {
        MissionScene::build(r);
        briefing(r);
        r.createObject("Player's finger")->addComponent<PressOk>();
        return true;
    });
    ASSERT_TRUE(rt.loadSceneNow("Briefed"));
    // One step covers both the scene start, which freezes the time, and the press in update, which
    // has to release it again.
    rt.step(0.1f);
    EXPECT_EQ(rt.find("Briefing"), nullptr);
    EXPECT_EQ(rt.time().timeScale, 1);
    EXPECT_FALSE(GamePlay::instance->IsPause);
    EXPECT_EQ(rt.runningCoroutineCount(), 0u);
}

} // namespace
