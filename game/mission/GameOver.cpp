#include "mission/GameOver.h"

#include "mission/MissionLinks.h"

#include "menus/LevelSelection.h"
#include "state/SaveLoadManager.h"
#include "state/SingltonClass.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "ui/NumberFormat.h"

#include <cstdio>

namespace {

void setText(const qs::Ref<qs::Text>& text, std::string value) {
    if (qs::Text* t = text.get()) t->text = std::move(value);
}

void show(const qs::Ref<qs::GameObject>& obj, bool on) {
    if (qs::GameObject* o = obj.get()) o->setActive(on);
}

} // namespace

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
    setText(LevelscoreText, qs::ui::groupThousands(Levelscore));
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
    if (n >= r.levelsUnlocked) {
        r.levelsUnlocked += 1;
        SaveLoadManager::SaveData(r);
    }
    setText(LevelRewardText, qs::ui::groupThousands(Score));
    setText(DistanceText, qs::ui::formatDistance(BestDistance));
    r.TotalScore += Levelscore;
    r.balance += Score;
    r.Diamonds += diamondreward;
    SaveLoadManager::SaveData(r);
    show(LevelcompleteDialouge, true);
    show(summary, true);
    setText(TotalBalance, "$" + qs::ui::groupThousands(r.balance));
    setText(diamondrewardText, std::to_string(diamondreward));
    mission::displayAds();
}

void GameOver::failure() {
    LevelReward = 0;
    show(LevelfailedDialouge, true);
    show(summary, true);
    setText(levelfailedtxt, innocent ? "You killed Innocent Person" : "Target Escaped");
    SingltonClass* holder = SingltonClass::Instance.get();
    if (holder) {
        GameData& r = holder->data;
        r.TotalScore += Levelscore;
        SaveLoadManager::SaveData(r);
        setText(TotalscoreText, qs::ui::groupThousands(r.TotalScore));
        setText(TotalBalance, "$" + qs::ui::groupThousands(r.balance));
    } else {
        qs::log::error("result: no progress holder; the outcome is not recorded");
    }
    setText(LevelRewardText, std::to_string(LevelReward));
    innocent = false;
    mission::displayAds();
}

void GameOver::mainmenu() {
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
        .field("nextbutton", &GameOver::nextbutton)
        .field("Loading", &GameOver::Loading)
        .field("summary", &GameOver::summary)
        .field("diamondreward", &GameOver::diamondreward)
        .operation("mainmenu", &GameOver::mainmenu)
        .operation("Restart", &GameOver::Restart)
        .operation("NextLevel", &GameOver::NextLevel);
}
