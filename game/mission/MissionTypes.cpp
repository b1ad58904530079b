// Registers the mission's types so that scene files can name them.

#include "mission/Ambience.h"
#include "mission/DamageManager.h"
#include "mission/EventManager.h"
#include "mission/GameOver.h"
#include "mission/GamePlay.h"
#include "mission/Hit_Body.h"
#include "mission/MissionHud.h"
#include "mission/MissionTextTyping.h"
#include "mission/MissionTriggers.h"
#include "mission/ScoreManager.h"
#include "mission/SoundCaptions.h"

#include "core/StaticFields.h"

void registerMissionTypes() {
    auto& r = qs::TypeRegistry::global();
    r.add<Levels>();
    r.add<GamePlay>();
    r.add<EventManager>();
    r.add<ScoreManager>();
    r.add<DamageManager>();
    r.add<Hit_Body>();
    r.add<MissionTextTyping>();
    r.add<GameOver>();
    r.add<MissionHud>();
    r.add<levelfailed>();
    r.add<MineController>();
    r.add<trigger>();
    r.add<Ambience>();
    r.add<SoundCaptions>();

    // The mission's outcome, handed to the result screen.
    auto& statics = qs::StaticFields::global();
    statics.add("GameOver.leveldone", &GameOver::leveldone);
    statics.add("GameOver.levelfail", &GameOver::levelfail);
    statics.add("GameOver.innocent", &GameOver::innocent);
    statics.add("GameOver.droneLost", &GameOver::droneLost);
    statics.add("GameOver.Score", &GameOver::Score);
    statics.add("GameOver.BestDistance", &GameOver::BestDistance);
    statics.add("GameOver.Levelscore", &GameOver::Levelscore);
    statics.add("GameOver.LevelReward", &GameOver::LevelReward);
    statics.add("GameOver.Shots", &GameOver::Shots);
    statics.add("GameOver.Hits", &GameOver::Hits);
    statics.add("GameOver.MissionSeconds", &GameOver::MissionSeconds);
}
