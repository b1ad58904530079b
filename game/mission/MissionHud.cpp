#include "mission/MissionHud.h"

#include "mission/GamePlay.h"
#include "mission/ScoreManager.h"

#include "menus/PlayerSettings.h"

#include "shooting/Bullet.h"
#include "shooting/BulletCamera.h"
#include "shooting/FireControl.h"
#include "shooting/Gun.h"
#include "shooting/Wind.h"

#include "core/Runtime.h"
#include "render/Hud.h"
#include "render/InputState.h"

#include <cmath>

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
    // A level that no number of kills completes (a ring course) shows no count.
    const int needed = known ? mission->level[static_cast<std::size_t>(n - 1)].TotalEnemyForKilled : -1;
    hud.targetsNeeded = needed > 0 ? needed : -1;
    hud.targetsKilled = mission->EnemyCount;
    // A new scoring shot (a new time stamp) shows its notice for as long as the score keeper keeps it
    // current, and its distance as the last hit's. Points added once the outcome is decided are never paid
    // out (a civilian killed fails the mission): they show nothing that reads as a reward.
    ScoreManager* score = ScoreManager::instance.get();
    if (score && !score->scoredLate) lastHit_ = score->lastestDistance;
    hud.lastHitDistance = lastHit_ > 0 ? lastHit_ : -1;
    if (score && score->showdistance && score->timeTemp != shownNotice_) {
        shownNotice_ = score->timeTemp;
        if (!score->scoredLate)
            hud.showNotice(score->hitType + "  +" + std::to_string(score->scorePlus), 3.0f);
    }
    shotReadings(hud);
}

void MissionHud::shotReadings(qs::HudInfo& hud) {
    qs::Runtime& rt = gameObject().runtime();
    if (!control_) control_ = rt.findObjectOfType<qs::kit::FireControl>();
    qs::kit::FireControl* control = control_.get();
    qs::kit::Gun* gun = control ? control->currentGun() : nullptr;
    hud.windSpeed = hud.range = hud.breath = -1;
    hud.impactMark = false;
    if (!control || !gun) return;
    const qs::Transform& sight = gun->sight();
    const qs::Vec3 wind = qs::kit::Wind::at(rt.time().time);
    hud.windSpeed = wind.length();
    // The way it blows against the view, seen from above.
    const qs::Vec3 f = sight.forward(), r = sight.right();
    hud.windDegrees = std::atan2(qs::dot(wind, r), qs::dot(wind, f)) * qs::kRad2Deg;
    // The difficulty and the mark's switch, read again whenever the settings screen stores them.
    if (settingsRevision_ != menus::playerSettingsRevision()) {
        settingsRevision_ = menus::playerSettingsRevision();
        const menus::PlayerSettings settings = menus::loadPlayerSettings();
        impactMark_ = settings.showsImpactMark();
        offersImpactMark_ = settings.difficulty == menus::Difficulty::Easy;
        showsHold_ = settings.showsHold();
    }
    hud.range = control->rangeReading();
    hud.holdShown = showsHold_;
    hud.holdUpMils = control->rangeHold().x;
    hud.holdRightMils = control->rangeHold().y;
    const bool scoped = gun->zoomIndex > 0;
    hud.breath = scoped ? control->breath() : -1;
    hud.breathHeld = control->holdingBreath();
    // Key I switches the mark as the settings screen does, where the difficulty offers it.
    if (qs::gameInput().pressed(qs::actions::kImpactMark) && offersImpactMark_) {
        menus::PlayerSettings settings = menus::loadPlayerSettings();
        settings.impactMark = !settings.impactMark;
        menus::storePlayerSettings(settings);
        impactMark_ = settings.impactMark;
    }
    if (scoped && impactMark_) {
        qs::Vec2 mils;
        const float range = control->rangeUnderReticle();
        if (range > 0 && control->impactMils(range, mils)) {
            hud.impactMark = true;
            hud.impactRightMils = mils.x;
            hud.impactDownMils = mils.y;
        }
    }
}

void MissionHud::describe(qs::TypeBuilder<MissionHud>&) {}

void MissionHud::onDisable() {
    qs::hud().visible = false;
    qs::hud().bulletCamera = false;
    qs::hud().status.clear();
    qs::hud().captions.clear();
}
