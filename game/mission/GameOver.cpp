/*
 * Shows the outcome of a mission and enters it in the progress record. On start, leveldone or
 * levelfail selects the panel; that branch updates the totals, saves them and fills its texts, and
 * the figures common to both outcomes follow. The flags and the level score are cleared once used,
 * so one result is counted once. The remaining methods are the buttons that leave the screen, each
 * showing the loading panel before its scene loads.
 */
#include "mission/GameOver.h"

#include "mission/MissionLinks.h"

#include "menus/LevelSelection.h"
#include "state/SaveLoadManager.h"
#include "state/SingltonClass.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "ui/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A text that the scene does not link is skipped, so layouts may leave out fields.
void setText(const qs::Ref<qs::Text>& text, std::string value) {
    if (qs::Text* t = text.get()) t->text = std::move(value);
}

void show(const qs::Ref<qs::GameObject>& obj, bool on) {
    if (qs::GameObject* o = obj.get()) o->setActive(on);
}

} // namespace

// Minutes are not split into hours: 3725.9 seconds gives "62:05". Negative and non-finite times
// give "0:00", and the cap keeps the cast within the range of long long.
std::string GameOver::clockTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const auto whole = static_cast<long long>(std::min(seconds, 1e12));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld:%02lld", whole / 60, whole % 60);
    return buf;
}

// Rounds to the nearest percent: 2 hits of 3 shots is 66.67, shown as "67%". No shots gives "-"
// and avoids dividing by zero; hits above the shot count are held at 100%.
std::string GameOver::hitRate(int hits, int shots) {
    if (shots <= 0) return "-";
    const int rate = static_cast<int>(100.0 * std::clamp(hits, 0, shots) / shots + 0.5);
    return std::to_string(rate) + "%";
}

void GameOver::start() {
    const int n = LevelSelection::chosenLevel();
    if (leveldone) {
        completion(n);
        leveldone = false;
    }
    if (levelfail) {
        failure();
        levelfail = false;
    }
    setText(LevelscoreText, std::to_string(Levelscore));
    // Has to follow the two branches above, since they are what switches the summary on.
    if (summary.get() && summary->activeSelf()) { // the record shows with either panel
        setText(ShotsText, std::to_string(Shots));
        setText(HitRateText, hitRate(Hits, Shots));
        setText(TimeText, clockTime(MissionSeconds));
    }
    // Cleared only after it has been added to the total and shown.
    Levelscore = 0;
    if (n >= 30) show(nextbutton, false);
}

void GameOver::completion(int n) {
    SingltonClass* holder = SingltonClass::Instance.get();
    if (!holder) {
        qs::log::error("result: no progress holder; the outcome is not recorded");
        return;
    }
    GameData& r = holder->data;
    // Only finishing the newest open level unlocks another: with 3 unlocked, level 3 raises the
    // count to 4, while replaying level 1 leaves it at 3.
    if (n >= r.levelsUnlocked) {
        r.levelsUnlocked += 1;
        SaveLoadManager::SaveData(r);
    }
    setText(LevelRewardText, qs::ui::formatMoney(Score));
    setText(DistanceText, qs::ui::formatDistance(std::max(BestDistance, 0.0f)));
    r.TotalScore += Levelscore;
    r.balance += Score;
    r.Diamonds += diamondreward;
    // Saves again because the score, balance and diamonds changed after the unlock was saved.
    SaveLoadManager::SaveData(r);
    show(LevelcompleteDialouge, true);
    show(summary, true);
    // Read after the reward was added, so the player sees the new balance.
    setText(TotalBalance, qs::ui::formatMoney(r.balance));
    setText(diamondrewardText, "+" + std::to_string(diamondreward));
    mission::displayAds();
}

void GameOver::failure() {
    LevelReward = 0;
    show(LevelfailedDialouge, true);
    show(summary, true);
    // The causes are tried in order: a killed innocent outranks a lost drone, and with neither set
    // the target is taken to have escaped.
    setText(levelfailedtxt, innocent    ? "You killed Innocent Person"
                            : droneLost ? "The drone was shot down"
                                        : "Target Escaped");
    SingltonClass* holder = SingltonClass::Instance.get();
    if (holder) {
        GameData& r = holder->data;
        // A failed mission still adds its score to the total, but the balance and diamonds stay as
        // they were.
        r.TotalScore += Levelscore;
        SaveLoadManager::SaveData(r);
        setText(TotalscoreText, std::to_string(r.TotalScore));
        setText(TotalBalance, qs::ui::formatMoney(r.balance));
    } else {
        qs::log::error("result: no progress holder; the outcome is not recorded");
    }
    setText(LevelRewardText, qs::ui::formatMoney(LevelReward));
    // Cleared after the message is chosen, so the next failure does not show this one's cause.
    innocent = false;
    droneLost = false;
    mission::displayAds();
}

void GameOver::mainmenu() {
    // Puts time back to normal speed before leaving, so a paused or slowed mission does not carry
    // its time scale into the next scene.
    gameObject().runtime().setTimeScale(1);
    mission::displayAds();
    show(Loading, true);
    gameObject().runtime().loadScene("MainMenu");
}

void GameOver::Restart() {
    gameObject().runtime().setTimeScale(1);
    mission::displayAds();
    show(Loading, true);
    gameObject().runtime().loadScene("MyScene");
}

void GameOver::NextLevel() {
    show(Loading, true);
    mission::displayAds();
    gameObject().runtime().loadScene("LevelSelection");
}

void GameOver::describe(qs::TypeBuilder<GameOver>& t) {
    t.field("LevelcompleteDialouge", &GameOver::LevelcompleteDialouge)
        .field("LevelfailedDialouge", &GameOver::LevelfailedDialouge)
        .field("levelfailedtxt", &GameOver::levelfailedtxt)
        .field("LevelscoreText", &GameOver::LevelscoreText)
        .field("LevelRewardText", &GameOver::LevelRewardText)
        .field("DistanceText", &GameOver::DistanceText)
        .field("TotalscoreText", &GameOver::TotalscoreText)
        .field("TotalBalance", &GameOver::TotalBalance)
        .field("diamondrewardText", &GameOver::diamondrewardText)
        .field("ShotsText", &GameOver::ShotsText)
        .field("HitRateText", &GameOver::HitRateText)
        .field("TimeText", &GameOver::TimeText)
        .field("nextbutton", &GameOver::nextbutton)
        .field("Loading", &GameOver::Loading)
        .field("summary", &GameOver::summary)
        .field("diamondreward", &GameOver::diamondreward)
        .operation("mainmenu", &GameOver::mainmenu)
        .operation("Restart", &GameOver::Restart)
        .operation("NextLevel", &GameOver::NextLevel);
}
