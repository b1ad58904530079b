// Hit scoring: points by distance bracket, damage truncation, kill reports by tag, the double addition for
// targets, and hits on the dead.

#include "mission/DamageManager.h"
#include "mission/EventManager.h"
#include "mission/ScoreManager.h"

#include "core/Log.h"
#include "core/Runtime.h"

#include <gtest/gtest.h>

namespace {

// Puts the score keeper and the event hub on one mission object and counts the hub's two kill
// events, so a test can tell a reported kill from a scored one.
struct ScoringTest : ::testing::Test {
    qs::Runtime rt;
    ScoreManager* score = nullptr;
    EventManager* hub = nullptr;
    int enemyKills = 0, civilianKills = 0;
    void SetUp() override {
        qs::GameObject* mission = rt.createObject("Mission");
        score = mission->addComponent<ScoreManager>();
        hub = mission->addComponent<EventManager>();
        hub->EnemyKilled.addListener(*mission, [this] { ++enemyKills; });
        hub->CivilianKilled.addListener(*mission, [this] { ++civilianKills; });
        // One step passes before a test uses the new components.
        rt.step(0.1f);
    }
    // The tag decides which kill event is raised and when points are added, so tests pick the role
    // by tag and the number of hits by hp.
    DamageManager* character(const std::string& tag, int hp = 100) {
        qs::GameObject* obj = rt.createObject(tag + "-character");
        obj->setTag(tag);
        auto* dm = obj->addComponent<DamageManager>();
        dm->hp = hp;
        return dm;
    }
};

// The figures fit one rule: 10 plus the distance rounded down to a ten, times 1 up to 50, 2 up to
// 100, 5 up to 150 and 10 beyond. So 100.0 gives 110 * 2 = 220, while 100.5 gives 110 * 5 = 550.
// The upper edge belongs to the lower bracket.
TEST_F(ScoringTest, AddScoreByDistanceBracket) {
    struct Case {
        float distance;
        int suffix;
        int points;
        const char* hitType;
    } cases[] = {
        {37.5f, 0, 40, "Body shot"},   {50.0f, 1, 60, "Head shot"},    {50.5f, 2, 120, "Arm shot"},
        {100.0f, 3, 220, "Leg shot"},  {100.5f, 4, 550, "Ass shot"},   {120.0f, 1, 650, "Head shot"},
        {150.0f, 1, 800, "Head shot"}, {150.5f, 1, 1600, "Head shot"}, {160.0f, 1, 1700, "Head shot"},
        {0.0f, 9, 10, "Head shot"}, // a code outside 0 to 4 leaves the hit type as it was
    };
    // Score accumulates over the shots while scorePlus holds the latest one; the rows add up to
    // 5750.
    int total = 0;
    for (const Case& c : cases) {
        score->AddScore(10, c.distance, c.suffix);
        total += c.points;
        EXPECT_EQ(score->scorePlus, c.points) << c.distance;
        EXPECT_EQ(score->hitType, c.hitType) << c.distance;
        EXPECT_EQ(score->lastestDistance, c.distance);
    }
    EXPECT_EQ(score->Score, total);
    EXPECT_EQ(score->BestDistance, 160.0f); // keeps the longest even after closer shots
    EXPECT_TRUE(score->showdistance);
}

TEST_F(ScoringTest, ScoreNoticeClearsThreeSecondsAfterTheLatestShot) {
    score->AddScore(10, 10, 0);
    // 29 steps make 2.9 seconds, just short of the limit. The two steps after the check reach 3.1,
    // so rounding in the step sum can't decide the result.
    for (int i = 0; i < 29; ++i)
        rt.step(0.1f);
    EXPECT_TRUE(score->showdistance);
    rt.step(0.1f);
    rt.step(0.1f);
    EXPECT_FALSE(score->showdistance);
}

TEST_F(ScoringTest, TargetKilledAddsItsPointsAtTheKillAndAgainAtRemoval) {
    DamageManager* target = character("Enemy");
    // The reference turns empty once the object is destroyed, which lets the test watch for the
    // removal without touching a dead object.
    qs::Ref<qs::GameObject> body = &target->gameObject();
    // 100 hp less 60 leaves 40, so the first hit returns false; the second takes the rest and
    // returns true. At distance 160 the kill is worth (10 + 160) * 10 = 1700.
    EXPECT_FALSE(target->ApplyDamage(60, {}, nullptr, 160, 1));
    EXPECT_EQ(enemyKills, 0);
    EXPECT_TRUE(target->ApplyDamage(60, {}, nullptr, 160, 1));
    EXPECT_EQ(enemyKills, 1);
    EXPECT_EQ(score->Score, 1700);
    EXPECT_EQ(score->hitType, "Head shot");

    // A second hit on the dead neither reports nor scores.
    EXPECT_TRUE(target->ApplyDamage(60, {}, nullptr, 20, 0));
    EXPECT_EQ(enemyKills, 1);
    EXPECT_EQ(score->Score, 1700);

    rt.step(0.1f); // the death step: switched off at once, points again, removal after 1 s
    EXPECT_EQ(score->Score, 3400);
    EXPECT_FALSE(body->activeSelf());
    // After 0.9 seconds the body must still exist, though switched off. Two more steps pass the 1
    // second mark, and the removal adds no third score.
    for (int i = 0; i < 9; ++i)
        rt.step(0.1f);
    EXPECT_TRUE(body);
    rt.step(0.1f);
    rt.step(0.1f);
    EXPECT_FALSE(body);
    EXPECT_EQ(score->Score, 3400);
}

TEST_F(ScoringTest, KillReportsByTag) {
    qs::LogCapture log;
    DamageManager* civilian = character("civilian", 10);
    DamageManager* player = character("Player", 10);
    player->IsPlayer = true;
    DamageManager* prisoner = character("prisoner", 10);
    // Damage equal to the remaining hp kills. Each kill is made at distance 30 and so is worth 40
    // points.
    civilian->ApplyDamage(10, {}, nullptr, 30, 0);
    player->ApplyDamage(10, {}, nullptr, 30, 0);
    prisoner->ApplyDamage(10, {}, nullptr, 30, 0);
    EXPECT_EQ(civilianKills, 1);
    EXPECT_EQ(enemyKills, 0);
    EXPECT_TRUE(log.contains("You KIlled Civilain"));
    EXPECT_TRUE(log.contains("Player Died"));
    // Only the "Enemy" tag scores at the moment of the kill; these three have added nothing yet.
    EXPECT_EQ(score->Score, 0);
    rt.step(0.1f);
    // Civilians and others score once, at removal; the player's own receiver does not.
    EXPECT_EQ(score->Score, 2 * 40);
}

TEST_F(ScoringTest, WithoutAScoreKeeperKillsAreStillReported) {
    // Both components sit on the mission object, so this removes the hub together with the score
    // keeper. The kill report needs the new hub created below.
    rt.destroy(&score->gameObject());
    qs::GameObject* hubObject = rt.createObject("Hub");
    auto* freshHub = hubObject->addComponent<EventManager>();
    int kills = 0;
    freshHub->EnemyKilled.addListener(*hubObject, [&] { ++kills; });
    rt.step(0.1f);
    DamageManager* target = character("Enemy", 1);
    EXPECT_TRUE(target->ApplyDamage(5, {}, nullptr, 10, 0));
    EXPECT_EQ(kills, 1);
    // The death step, which would add points again, also has to run without a score keeper.
    rt.step(0.1f);
}

} // namespace
