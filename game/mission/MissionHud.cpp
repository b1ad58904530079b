#include "mission/MissionHud.h"

#include "mission/GamePlay.h"
#include "mission/ScoreManager.h"

#include "shooting/Bullet.h"
#include "shooting/BulletCamera.h"
#include "shooting/Gun.h"

#include "render/Hud.h"

void MissionHud::lateUpdate() {
    qs::HudInfo& hud = qs::hud();
    GamePlay* mission = GamePlay::instance.get();
    // The bullet camera shows the flight alone: no reticle, no HUD.
    qs::kit::BulletCamera* cam = qs::kit::BulletCamera::active();
    const bool riding = cam && cam->following();
    hud.visible = mission && !mission->IsPause;
    hud.bulletCamera = riding;
    hud.crosshair = !riding;
    if (!mission) return;
    qs::GameObject* gunObject = mission->gun();
    auto* gun = gunObject ? gunObject->getComponent<qs::kit::Gun>() : nullptr;
    hud.magazine = gun ? gun->ammoInMagazine : -1;
    hud.spare = gun ? gun->spareAmmo : -1;
    hud.bolt = gun && !gun->reloading() ? gun->boltProgress() : -1;
    // A new strike that hurt someone shows its marker; the first frame of the mission takes the strikes
    // of earlier missions as seen.
    const qs::kit::BulletStrike& strike = qs::kit::Bullet::lastStrike();
    if (shownStrike_ < 0) shownStrike_ = strike.serial;
    if (strike.serial != shownStrike_) {
        shownStrike_ = strike.serial;
        if (strike.outcome == qs::kit::ShotOutcome::Kill)
            hud.showMarker("kill", 1.0f);
        else if (strike.outcome == qs::kit::ShotOutcome::Hit)
            hud.showMarker("hit", 0.6f);
    }
    const int n = mission->levelNumber();
    const bool known = n >= 1 && n <= static_cast<int>(mission->level.size());
    hud.targetsNeeded = known ? mission->level[static_cast<std::size_t>(n - 1)].TotalEnemyForKilled : -1;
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
    qs::hud().bulletCamera = false;
}
