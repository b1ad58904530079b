#include "mission/MissionHud.h"

#include "mission/GamePlay.h"
#include "mission/ScoreManager.h"

#include "shooting/Gun.h"

#include "render/Hud.h"

void MissionHud::lateUpdate() {
    qs::HudInfo& hud = qs::hud();
    GamePlay* mission = GamePlay::instance.get();
    hud.visible = mission && !mission->IsPause;
    if (!mission) return;
    hud.crosshair = true;
    qs::GameObject* gunObject = mission->gun();
    auto* gun = gunObject ? gunObject->getComponent<qs::kit::Gun>() : nullptr;
    hud.magazine = gun ? gun->ammoInMagazine : -1;
    hud.spare = gun ? gun->spareAmmo : -1;
    const int n = mission->levelNumber();
    const bool known = n >= 1 && n <= static_cast<int>(mission->level.size());
    // A level that no number of kills completes (a ring course) shows no count.
    const int needed = known ? mission->level[static_cast<std::size_t>(n - 1)].TotalEnemyForKilled : -1;
    hud.targetsNeeded = needed > 0 ? needed : -1;
    hud.targetsKilled = mission->EnemyCount;
    ScoreManager* keeper = ScoreManager::instance.get();
    hud.lastHitDistance = keeper && keeper->lastestDistance > 0 ? keeper->lastestDistance : -1;
    // A new scoring shot (a new time stamp) shows its notice for as long as the score keeper keeps it
    // current.
    ScoreManager* score = ScoreManager::instance.get();
    if (score && score->showdistance && score->timeTemp != shownNotice_) {
        shownNotice_ = score->timeTemp;
        hud.showNotice(score->hitType + "  +" + std::to_string(score->scorePlus), 3.0f);
    }
}

void MissionHud::onDisable() {
    qs::hud().visible = false;
    qs::hud().status.clear();
}
