// The road of one mission on the real scenes: the first scene, the mission for a chosen level and gun, kills
// by aiming and firing, the result screen and the save file; then a restart, and the two kinds of failure.

#include "characters/CourierDrone.h"
#include "menus/LevelSelection.h"
#include "mission/GameOver.h"
#include "mission/GamePlay.h"
#include "mission/MissionTextTyping.h"
#include "mission/MissionTriggers.h"
#include "setup/GameSetup.h"
#include "shop/VehicleSelection.h"
#include "state/SaveLoadManager.h"
#include "state/SingltonClass.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "net/Reachability.h"
#include "physics/Collider.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "render/Hud.h"
#include "scenario/Scenario.h"

#include "game/GameFixture.h"

#include "ui/NumberFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

namespace {

// Plays whole missions through the real scenes by script, from the first scene to the result
// screen, and checks what each one leaves in the HUD, the progress record and the save. The tests
// share one pattern: load the first scene, which sets up the progress record, call choose() to
// stand in for the menus, then load MyScene and dismiss the briefing before aiming. Progress and
// the chosen level outlive scene loads, so a second mission in the same test builds on the first.
// The last test fires nothing and instead reads the briefing texts of the thirty levels against
// the level data.
struct RoadTest : qs::test::GameFixture {
    RoadTest() : GameFixture("road") {}
    // The outcome flags are statics that outlive a runtime, so one left true by another test could
    // show the wrong panel here. Score is not reset, which is why the tests read it only after a
    // mission has set it.
    void resetStatics() override { GameOver::leveldone = GameOver::levelfail = GameOver::innocent = false; }
    /// What level selection and the gun shop leave behind.
    void choose(int level, int gun) {
        qs::GameObject* screens = rt->createObject("Screens");
        // The choices are made before MyScene is loaded, so the object holding them must survive
        // that load, and also the later trips to the result screen and back.
        rt->dontDestroyOnLoad(screens);
        screens->addComponent<LevelSelection>()->CurrentLevel = level;
        screens->addComponent<VehicleSelection>()->PlayerID = gun;
        rt->step(0.02f);
    }
};

// A complete win with gun 2 on level 1, which needs two kills. The first kill is checked while the
// mission still runs, the second ends it, and the restart must bring back the same level and gun.
TEST_F(RoadTest, LevelOneFromTheFirstSceneToTheResultAndBack) {
    run("load termandcondition\nframes 5\n");
    // The record must exist by now, because the checks after the mission dereference it.
    ASSERT_TRUE(SingltonClass::Instance);
    choose(1, 2);
    // The mission stands still at time scale 0 while the briefing is up, so it has to be dismissed
    // before the shot can fly. EnemyCount counts kills upwards, so it reads 1 after the first
    // target.
    run("load MyScene\n"
        "frames 2\n"
        "expect-time-scale 0\n"
        "expect-visible Canvas/Help1 true\n"
        "press Canvas/Briefing/OK\n"
        "frames 2\n"
        "expect-time-scale 1\n"
        "expect-no-object Canvas/Briefing\n"
        "expect-object Player/Pivot/WeaponHolder/Gun2(Clone)\n"
        "aim Level1/Target1 Head\n"
        "fire\n"
        "wait-landed\n"
        "seconds 1.5\n"
        "expect Mission GamePlay EnemyCount 1\n");
    // The HUD shows the kill, the ammunition and the score notice.
    EXPECT_TRUE(qs::hud().visible);
    EXPECT_EQ(qs::hud().targetsKilled, 1);
    EXPECT_EQ(qs::hud().targetsNeeded, 2);
    EXPECT_EQ(qs::hud().magazine, 6); // gun 2 holds 7
    EXPECT_NE(qs::hud().notice.find("Head shot  +"), std::string::npos);
    // Completion comes 5 seconds after the last kill, so the script waits 6 before it expects the
    // result scene.
    run("aim Level1/Target2 Head\n"
        "fire\n"
        "wait-landed\n"
        "expect Mission GamePlay EnemyCount 2\n"
        "expect Mission GamePlay FirstFire true\n"
        "seconds 6\n"
        "expect-scene GameOver\n"
        "expect-visible Canvas/LevelComplete true\n"
        "expect-visible Canvas/LevelFailed false\n");
    EXPECT_FALSE(qs::hud().visible);
    // The score depends on how the shot went, so it is read back and not fixed in the test. The
    // expected balance is then the starting 100 plus that score.
    const int score = GameOver::Score;
    EXPECT_GT(score, 0);
    const GameData& live = SingltonClass::Instance->data;
    EXPECT_EQ(live.balance, 100 + score);
    EXPECT_EQ(live.Diamonds, 1 + 5);
    EXPECT_EQ(live.levelsUnlocked, 2);
    EXPECT_EQ(live.TotalScore, score);
    auto saved = SaveLoadManager::LoadData();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->balance, live.balance);
    EXPECT_EQ(saved->levelsUnlocked, 2);
    // The balance varies with the score, so the expected text goes through the game's own money
    // format, which also covers amounts that need grouping.
    run("expect-text Canvas/Summary/Balance " + qs::ui::formatMoney(live.balance) + "\n");

    // Play again: the same level with the same gun.
    run("press Canvas/Restart\n"
        "frames 3\n"
        "expect-scene MyScene\n"
        "expect-object Player/Pivot/WeaponHolder/Gun2(Clone)\n"
        "expect-visible Level1 true\n"
        "expect-visible Level2 false\n");
}

// Points from an abandoned mission must not be paid out by the next one. The restart comes after
// both kills but before the delayed completion, when the points are earned but not yet settled.
TEST_F(RoadTest, AMissionRestartedBeforeItsCompletionLeavesNoLevelScore) {
    run("load termandcondition\nframes 5\n");
    choose(1, 2);
    // Both targets fall; the completion is due 5 seconds later, but the player restarts from the pause panel.
    run("load MyScene\nframes 2\npress Canvas/Briefing/OK\nframes 2\n"
        "aim Level1/Target1 Head\nfire\nwait-landed\nseconds 1.5\n"
        "aim Level1/Target2 Head\nfire\nwait-landed\n"
        "expect Mission GamePlay EnemyCount 2\n"
        "call Mission GamePlay PauseButtonClick\n"
        "call Mission GamePlay Restart\n"
        "frames 3\n"
        "expect-scene MyScene\n"
        "expect Mission GamePlay EnemyCount 0\n");
    // Score still holds the abandoned mission's points after the restart. Without this check the
    // zeros below could pass merely because nothing had been scored.
    ASSERT_GT(GameOver::Score, 0);
    // The new mission ends by a path that sets no level score (as the ring course does).
    GameOver::leveldone = true;
    run("load GameOver\nframes 2\n"
        "expect-visible Canvas/LevelComplete true\n"
        "expect-text Canvas/Summary/LevelScore 0\n");
    EXPECT_EQ(SingltonClass::Instance->data.TotalScore, 0) << "the restarted mission's score is not added";
}

// Both failures run in one test on the same record, so it also shows that neither of them changes
// the balance of 100 or carries its text over to the other.
TEST_F(RoadTest, AFailureByCivilianThenByEscapeShowTheirTwoTexts) {
    run("load termandcondition\nframes 5\n");
    choose(1, 0);
    // The one shot strikes the civilian, so it counts as a shot but not as a hit: Shots is 1 and
    // HitRate is 0%.
    run("load MyScene\n"
        "frames 2\n"
        "press Canvas/Briefing/OK\n"
        "frames 2\n"
        "aim Level1/Civilian1 Head\n"
        "fire\n"
        "wait-landed\n"
        "expect-log You KIlled Civilain\n"
        "seconds 2.5\n"
        "expect-scene GameOver\n"
        "expect-visible Canvas/LevelFailed true\n"
        "expect-text Canvas/LevelFailed/Why You killed Innocent Person\n"
        "expect-text Canvas/Summary/Reward $0\n"
        "expect-text Canvas/Summary/Shots 1\n"
        "expect-text Canvas/Summary/HitRate 0%\n");
    EXPECT_EQ(SingltonClass::Instance->data.balance, 100);
    EXPECT_EQ(SingltonClass::Instance->data.levelsUnlocked, 1);

    // A target walks into an escape volume.
    run("load MyScene\nframes 2\npress Canvas/Briefing/OK\nframes 2\n");
    qs::GameObject* escape = rt->createObject("Escape");
    // The volume's centre is 3 units from the target along x and the box is 2 wide, so the target
    // starts outside it. Moving the target to the centre afterwards makes it enter the volume,
    // which is the event under test.
    escape->transform().setPosition(rt->findByPath("Level1/Target1")->transform().position() +
                                    qs::Vec3{3, 1, 0});
    auto* volume = escape->addComponent<qs::BoxCollider>();
    volume->setSize({2, 2, 2});
    volume->setIsTrigger(true);
    escape->addComponent<levelfailed>();
    run("set-position Level1/Target1 [" + std::to_string(escape->transform().position().x) + ", 0.5, " +
        std::to_string(escape->transform().position().z) +
        "]\n"
        "frames 3\n"
        "expect-scene GameOver\n"
        "expect-text Canvas/LevelFailed/Why Target Escaped\n");
    EXPECT_EQ(SingltonClass::Instance->data.balance, 100);
}

} // namespace

namespace {

// Splits text into lower-case words. The space added at the end flushes the last word. A hyphen
// belongs to its word, so "twenty-one" stays whole and does not count as "one", while an
// apostrophe splits. The unsigned char casts are needed because the character functions are
// undefined for negative values.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '-') {
            word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

// Cuts the text after each full stop, semicolon or colon. Pieces of 24 characters or fewer,
// counting the mark and any leading space, are dropped, so short phrases may recur between
// stories. Text after the last mark is dropped too. Leading spaces are stripped so that a sentence
// compares equal wherever it stands in a story.
std::vector<std::string> sentencesOf(const std::string& text) {
    std::vector<std::string> out;
    std::string s;
    for (char c : text) {
        s.push_back(c);
        if (c == '.' || c == ';' || c == ':') {
            if (s.size() > 24) out.push_back(s.substr(s.find_first_not_of(' ')));
            s.clear();
        }
    }
    return out;
}

// Compares whole words, so "he" is not found in "the" or "her".
bool has(const std::vector<std::string>& words, const std::string& w) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

} // namespace

// Thirty briefings that tell thirty stories: each names its own target, speaks of that target with the right
// pronouns, gives the number the level needs, and shares no sentence with any other. The sky follows the
// player's clock, so no story may name a time of day that the sky could contradict.
TEST_F(RoadTest, EveryBriefingTellsItsOwnLevelsStory) {
    run("load termandcondition\nframes 5\n");
    choose(1, 0);
    run("load MyScene\nframes 2\n");
    GamePlay* mission = GamePlay::instance.get();
    auto* briefing = rt->findObjectOfType<MissionTextTyping>();
    ASSERT_TRUE(mission && briefing);
    // The loop below indexes these four lists with n - 1 up to 29, so their sizes are asserted
    // first.
    ASSERT_EQ(mission->level.size(), 30u);
    ASSERT_EQ(briefing->story.size(), 30u);
    ASSERT_EQ(briefing->name.size(), 30u);
    ASSERT_EQ(briefing->location.size(), 30u);
    // Who is who: the first names the stories may use, by pronoun.
    const std::set<std::string> women = {"amira", "rhea",  "selma", "nadia", "lotte", "greta", "vera",
                                         "ilse",  "clara", "mira",  "sanne", "katya", "hanna", "ada"};
    // A target with a new first name must be added to one of the two sets, or the test stops at
    // that level.
    const std::set<std::string> men = {"yusuf",  "tomas", "idris",  "anton", "corin", "ruben",
                                       "piet",   "oskar", "henrik", "jonas", "dario", "felix",
                                       "viktor", "bram",  "lukas",  "emil"};
    // Indexed by the count itself, so number[3] is "three" and the last usable count is 8.
    const char* number[] = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight"};
    const std::set<std::string> clockWords = {"morning",  "evening", "night",   "tonight",
                                              "dawn",     "dusk",    "noon",    "afternoon",
                                              "midnight", "sunset",  "sunrise", "daylight"};
    // Maps each sentence to the level that told it first.
    std::map<std::string, int> sentenceOwner;
    for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const std::string& story = briefing->story[n - 1];
        const std::string& name = briefing->name[n - 1];
        const std::vector<std::string> words = wordsOf(story);
        const std::vector<std::string> who = wordsOf(name);
        ASSERT_EQ(who.size(), 2u) << name;
        EXPECT_NE(story.find(name), std::string::npos) << "the story does not name " << name;
        // "Town, the place": the story is set at the place.
        const std::string& where = briefing->location[n - 1];
        // The place starts two characters after the comma is found, past the comma and its space.
        const std::size_t comma = where.find(", ");
        ASSERT_NE(comma, std::string::npos) << where;
        EXPECT_NE(story.find(where.substr(comma + 2)), std::string::npos)
            << "the story is not set at " << where;
        const bool woman = women.count(who[0]) > 0;
        ASSERT_TRUE(woman || men.count(who[0])) << "whose pronouns are not known: " << who[0];
        // The whole story is searched, so the other pronouns are ruled out for its minor
        // characters as well as for the target.
        for (const char* wrong : woman ? std::vector<const char*>{"he", "him", "his", "himself"}
                                       : std::vector<const char*>{"she", "her", "hers", "herself"})
            EXPECT_FALSE(has(words, wrong)) << "'" << wrong << "' for " << name << ": " << story;
        for (const std::string& w : words)
            EXPECT_EQ(clockWords.count(w), 0u) << "a time of day: " << w;
        // The numbers agree with the level: the kills it needs, or on a ring course the twelve rings and its
        // gunmen.
        const int need = mission->level[n - 1].TotalEnemyForKilled;
        qs::GameObject* objects = mission->level[n - 1].LevelsObject.get();
        ASSERT_TRUE(objects);
        // Just one level is being played, yet gunmen are counted in all thirty, so the search has
        // to include inactive children.
        const std::size_t gunmen = objects->getComponentsInChildren<DroneGunner>(true).size();
        // A kill count of 0 marks a ring course. The two kinds must not mix: a level won by kills
        // has no gunmen, and one without a kill count has at least one.
        if (need > 0) {
            ASSERT_LE(need, 8);
            EXPECT_TRUE(has(words, number[need]))
                << "the story does not say " << number[need] << ": " << story;
            EXPECT_EQ(gunmen, 0u);
        } else {
            ASSERT_GT(gunmen, 0u) << "a level that no kills complete must be a ring course";
            EXPECT_NE(story.find("twelve rings"), std::string::npos) << story;
            EXPECT_TRUE(has(words, number[gunmen])) << "the story does not say " << number[gunmen];
        }
        for (const std::string& sentence : sentencesOf(story)) {
            // emplace leaves an existing entry alone, so on a repeat `at` still points to the
            // level that told the sentence first, which the message names. A sentence repeated
            // within one story fails as well.
            auto [at, fresh] = sentenceOwner.emplace(sentence, n);
            EXPECT_TRUE(fresh) << "level " << at->second << " tells the same: " << sentence;
        }
        // Each pair of levels is compared once, the later against the earlier. Comparing whole
        // stories also covers the short pieces that sentencesOf drops.
        for (int m = 1; m < n; ++m) {
            EXPECT_NE(briefing->story[m - 1], story) << "the same story as level " << m;
            EXPECT_NE(briefing->name[m - 1], name) << "the same target as level " << m;
            EXPECT_NE(briefing->location[m - 1], briefing->location[n - 1])
                << "the same place as level " << m;
        }
    }
}
