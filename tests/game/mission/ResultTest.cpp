// The result screen on its real scene: unlocking, the payout, the last level, and the flags.

#include "menus/LevelSelection.h"
#include "mission/GameOver.h"
#include "setup/GameSetup.h"
#include "state/SaveLoadManager.h"
#include "state/SingltonClass.h"

#include "core/Runtime.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <unistd.h>

namespace {

// Checks how the result screen turns the end of a mission into progress, a save file and the
// figures a player reads. Each table row runs against a fresh runtime and its own save folder: its
// inputs go into the persistent record and GameOver's static fields, the GameOver scene is loaded,
// and the record, the panels and the saved file are compared with the row. Those statics outlive a
// runtime, so they are set again for each row before the scene loads. The formatting functions are
// tested separately, without a scene.
struct Outcome {
    const char* name;
    int level;
    int unlockedBefore;
    bool done, fail, innocent;
    int score;
    int unlockedAfter, balance, diamonds, totalScore;
    bool completePanel, failedPanel, nextButton;
    const char* why;
};

// The record starts with a balance of 100 and 1 diamond, which the expected columns build on.
// Completion pays the score and 5 diamonds, so 2350 gives 2450 and 6, while a failure alone pays
// nothing. The unlocked count rises when the level completed is the highest one unlocked.
TEST(ResultTest, OutcomesAppliedToTheProgressRecord) {
    const Outcome cases[] = {
        {"highest level unlocks the next", 3, 3, true, false, false, 200, 4, 300, 6, 200, true, false, true,
         ""},
        {"a lower level unlocks nothing", 2, 4, true, false, false, 200, 4, 300, 6, 200, true, false, true,
         ""},
        {"the payout example", 1, 1, true, false, false, 2350, 2, 2450, 6, 2350, true, false, true, ""},
        {"level 30 completed hides next", 30, 30, true, false, false, 10, 31, 110, 6, 10, true, false, false,
         ""},
        {"level 30 failed hides next", 30, 30, false, true, false, 0, 30, 100, 1, 0, false, true, false,
         "Target Escaped"},
        {"level 29 keeps next", 29, 29, false, true, true, 0, 29, 100, 1, 0, false, true, true,
         "You killed Innocent Person"},
        // Both outcomes add the level score, so with both flags it counts twice.
        {"both flags: completion, then failure", 1, 1, true, true, true, 50, 2, 150, 6, 100, true, true, true,
         "You killed Innocent Person"},
        {"neither flag changes nothing", 1, 1, false, false, false, 999, 1, 100, 1, 0, false, false, true,
         ""},
    };
    game::registerTypes();
    const auto temp = std::filesystem::temp_directory_path() / ("qs-result-" + std::to_string(::getpid()));
    int index = 0;
    for (const Outcome& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = temp / std::to_string(index++);
        std::filesystem::create_directories(folder);
        // The process id and the row number keep this folder apart from other runs and rows, so
        // LoadData below cannot pick up a save left by an earlier row.
        qs::folders::setPersistentDataPath(folder.string());
        SingltonClass::Instance.reset();
        LevelSelection::forget();
        qs::Runtime rt;
        game::registerScenes(rt, std::string(QS_SOURCE_DIR) + "/data");
        qs::GameObject* keep = rt.createObject("Keep");
        // Keep has to survive the scene load, because `record` refers into its component until the
        // end of the row.
        rt.dontDestroyOnLoad(keep);
        GameData& record = keep->addComponent<SingltonClass>()->data;
        record.levelsUnlocked = c.unlockedBefore;
        keep->addComponent<LevelSelection>()->CurrentLevel = c.level;
        rt.step(0.02f);
        GameOver::leveldone = c.done;
        GameOver::levelfail = c.fail;
        GameOver::innocent = c.innocent;
        GameOver::Score = c.score;
        // A row that only fails leaves this at 0. The row with both flags puts 50 here, which ends
        // as a TotalScore of 100.
        GameOver::Levelscore = c.done ? c.score : 0;
        GameOver::BestDistance = 123.46f;
        GameOver::Shots = 7;
        GameOver::Hits = 5;
        GameOver::MissionSeconds = 67.4;
        ASSERT_TRUE(rt.loadSceneNow("GameOver"));
        rt.step(0.02f);

        EXPECT_EQ(record.levelsUnlocked, c.unlockedAfter);
        EXPECT_EQ(record.balance, c.balance);
        EXPECT_EQ(record.Diamonds, c.diamonds);
        EXPECT_EQ(record.TotalScore, c.totalScore);
        EXPECT_EQ(rt.findByPath("Canvas/LevelComplete") != nullptr, c.completePanel);
        EXPECT_EQ(rt.findByPath("Canvas/LevelFailed") != nullptr, c.failedPanel);
        EXPECT_EQ(rt.findByPath("Canvas/Next") != nullptr, c.nextButton);
        // Reward, level score and balance show with either panel, and with neither no stale "0" or "$0".
        EXPECT_EQ(rt.findByPath("Canvas/Summary") != nullptr, c.completePanel || c.failedPanel);
        // The screen must clear the flags it has used; being statics, they would otherwise still
        // be set when the next mission ends.
        EXPECT_FALSE(GameOver::leveldone || GameOver::levelfail || GameOver::innocent);
        if (c.failedPanel) {
            EXPECT_EQ(rt.findByPath("Canvas/LevelFailed/Why")->getComponent<qs::Text>()->text, c.why);
        }
        if (c.completePanel || c.failedPanel) {
            auto shown = [&](const char* path) {
                return rt.findByPath(path)->getComponent<qs::Text>()->text;
            };
            // One row reaches a thousand, so its grouped text is spelled out. A new row with a
            // balance of 1000 or more needs the same treatment.
            EXPECT_EQ(shown("Canvas/Summary/Balance"),
                      c.balance == 2450 ? "$2,450" : "$" + std::to_string(c.balance));
            // The mission's record as the mission left it: 7 shots, 5 of them on a target, 67.4 s.
            EXPECT_EQ(shown("Canvas/Summary/Shots"), "7");
            // 5 of 7 is 71.4 percent, shown rounded.
            EXPECT_EQ(shown("Canvas/Summary/HitRate"), "71%");
            EXPECT_EQ(shown("Canvas/Summary/Time"), "1:07");
            if (c.completePanel) EXPECT_EQ(shown("Canvas/LevelComplete/Distance"), "123.5 m");
        }
        auto saved = SaveLoadManager::LoadData();
        ASSERT_TRUE(saved);
        // With neither flag a save must still load, but its contents are not compared.
        if (c.done || c.fail) {
            EXPECT_EQ(saved->balance, c.balance);
            EXPECT_EQ(saved->levelsUnlocked, c.unlockedAfter);
            EXPECT_EQ(saved->TotalScore, c.totalScore);
        }
    }
    std::filesystem::remove_all(temp);
}

TEST(ResultTest, FiguresAreFormattedForAPlayer) {
    struct Clock {
        double seconds;
        const char* shown;
    };
    // Seconds are cut, not rounded, so 9.9 shows as 0:09. Negative and infinite times must give
    // 0:00 and not a nonsense clock.
    for (Clock c : {Clock{0, "0:00"}, Clock{9.9, "0:09"}, Clock{67.4, "1:07"}, Clock{720, "12:00"},
                    Clock{-5, "0:00"}, Clock{std::numeric_limits<double>::infinity(), "0:00"}})
        EXPECT_EQ(GameOver::clockTime(c.seconds), c.shown) << c.seconds;
    struct Rate {
        int hits, shots;
        const char* shown;
    };
    // No shots gives a dash, since there is nothing to divide by. 2 of 3 rounds up to 67%, and
    // more hits than shots is capped at 100%.
    for (Rate r :
         {Rate{0, 0, "-"}, Rate{0, 3, "0%"}, Rate{2, 3, "67%"}, Rate{3, 3, "100%"}, Rate{5, 3, "100%"}})
        EXPECT_EQ(GameOver::hitRate(r.hits, r.shots), r.shown) << r.hits << " of " << r.shots;
}

} // namespace
