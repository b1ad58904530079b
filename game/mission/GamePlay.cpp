#include "mission/GamePlay.h"

#include "mission/EventManager.h"
#include "mission/GameOver.h"
#include "mission/MissionLinks.h"
#include "mission/ScoreManager.h"

#include "content/UnityDLC.h"
#include "menus/LevelSelection.h"
#include "shop/VehicleSelection.h"
#include "state/Global.h"

#include "shooting/Gun.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "nav/NavGeometry.h"
#include "nav/NavWorld.h"
#include "render/InputState.h"

#include <filesystem>

void Levels::describe(qs::TypeBuilder<Levels>& t) {
    t.field("LevelsObject", &Levels::LevelsObject)
        .field("Playerpos", &Levels::Playerpos)
        .field("LevelShortHelp", &Levels::LevelShortHelp)
        .field("TotalEnemyForKilled", &Levels::TotalEnemyForKilled)
        .field("ground", &Levels::ground);
}

GamePlay::GamePlay() {
    // Without a current runtime the hour stays at its default of 0, which start() treats as night.
    if (qs::Runtime* rt = qs::Runtime::currentOrNull()) sysHour = rt->localClock().hour;
}

const Levels* GamePlay::currentLevel() const {
    // Level numbers count from 1 and the list from 0: level 1 is level[0], and with 30 entries
    // level 31 yields null.
    if (level_ < 1 || level_ > static_cast<int>(level.size())) return nullptr;
    return &level[static_cast<std::size_t>(level_ - 1)];
}

void GamePlay::awake() {
    instance = this;
    // A mine that went off in an earlier mission ended that mission only: this one's walkers come again.
    Global::isGameOver = false;
    // A mission starts with no level score: one left by a mission that was restarted before its completion
    // ran must not reach this mission's result.
    GameOver::Levelscore = 0;
    qs::kit::ShootingRules::install(*this, *this);
    level_ = LevelSelection::chosenLevel();
    qs::Runtime& rt = gameObject().runtime();

    const bool chapterPlaced = level_ > 2 && placeEnvironment();

    if (std::optional<int> chosen = VehicleSelection::chosenGun()) {
        const int p = *chosen;
        if (p >= 0 && p <= 4 && static_cast<std::size_t>(p) < gunlist.size()) selectedgun = gunlist[p];
    }
    if (qs::GameObject* gun = selectedgun.get()) {
        qs::GameObject* holder = parent.get();
        gunCopy_ = rt.instantiate(*gun, holder ? &holder->transform() : nullptr);
        gunCopy_->setActive(true);
    } else {
        qs::log::error("mission: no gun template to place");
    }

    const Levels* lvl = currentLevel();
    if (!lvl) {
        qs::log::error("mission: the scene has no data for level " + std::to_string(level_));
        return;
    }
    if (qs::GameObject* objects = lvl->LevelsObject.get()) {
        useLevelScenery(*objects, chapterPlaced);
        objects->setActive(true);
    }
    if (qs::GameObject* help = lvl->LevelShortHelp.get()) help->setActive(true);
    if (qs::kit::Surface* ground = groundSurface.get()) ground->kind = lvl->ground;
    qs::GameObject* rig = player.get();
    qs::Transform* start = lvl->Playerpos.get();
    if (rig && start) {
        rig->transform().setPosition(start->position());
        rig->transform().setRotation(start->rotation());
    }
}

void GamePlay::useLevelScenery(qs::GameObject& levelObjects, bool chapterPlaced) {
    // The level's scenery is the part of its container with a navigation mesh of its own (the scene's mesh
    // leaves out every level's scenery: the thirty levels share the space).
    for (qs::GameObject* part : qs::ownMeshParts(qs::hierarchyOf(levelObjects))) {
        // No mesh is chosen in this case, because placeEnvironment() has already passed the
        // chapter to useChapterNavigation().
        if (chapterPlaced) {
            // The chapter is the level's environment: the level's own scenery makes way for it.
            part->setActive(false);
        } else if (qs::NavWorld* nav = qs::NavWorld::of(gameObject().runtime())) {
            nav->useOwnMesh(*part);
        }
    }
}

bool GamePlay::placeEnvironment() {
    const int k = UnityDLC::EnviornmentID;
    // k indexes two lists, so it is checked against the length of both before the bundle itself is
    // tested for null.
    if (k < 0 || static_cast<std::size_t>(k) >= UnityDLC::assetbundless.size() ||
        static_cast<std::size_t>(k) >= UnityDLC::sceneNames.size() || !UnityDLC::assetbundless[k]) {
        qs::log::warning("mission: no downloaded environment for level " + std::to_string(level_));
        return false;
    }
    // The asset is named after the scene file without folder or extension: "Scenes/Chapter2.unity"
    // would give "Chapter2".
    const std::string assetName = std::filesystem::path(UnityDLC::sceneNames[k]).stem().string();
    qs::GameObject* asset = UnityDLC::assetbundless[k]->loadAsset(assetName);
    const std::size_t slot = static_cast<std::size_t>(level_ - 1);
    // Level 3 uses environment[2]. A list that is too short gives null, which the check below
    // handles like an empty entry.
    qs::Transform* place = slot < environment.size() ? environment[slot].get() : nullptr;
    // Nothing has been placed yet at this point, so returning false leaves the level's own scenery
    // fully in use.
    if (!asset || !place) {
        qs::log::warning("mission: the environment '" + assetName + "' cannot be placed");
        return false;
    }
    qs::GameObject* copy = gameObject().runtime().instantiate(*asset, place->position(), place->rotation());
    copy->setActive(true);
    UnityDLC::useChapterNavigation(*UnityDLC::assetbundless[k], assetName, *copy);
    return true;
}

void GamePlay::start() {
    // Hour 20 gets the night sky and a light of 0.5, hour 5 the night sky with the light as the
    // scene set it, and hour 12 the day sky with a light of 1.4.
    if (sysHour >= 18 && sysHour <= 23) {
        qs::RenderSettings::setSkybox(skyboxNight);
        if (qs::Light* light = dirc.get()) light->intensity = 0.5f;
    } else if (sysHour >= 0 && sysHour <= 7) {
        qs::RenderSettings::setSkybox(skyboxNight);
    } else {
        qs::RenderSettings::setSkybox(SkyboxDay);
        if (qs::Light* light = dirc.get()) light->intensity = 1.4f;
    }
    // The hub sets its instance in its own awake(), so it is looked up here and not in this
    // class's awake().
    if (EventManager* hub = EventManager::instance.get()) {
        hub->CivilianKilled.addListener(*this, [this] { onCivilianKilled(); });
        hub->EnemyKilled.addListener(*this, [this] { onEnemyKilled(); });
    } else {
        qs::log::error("mission: the scene has no event hub; kills are not counted");
    }
    // The two settings belong together: the scale stops the game, while IsPause tells the shooting
    // kit through timeScaleLocked() to leave the scale alone and makes update() ignore the pause
    // key.
    gameObject().runtime().setTimeScale(0);
    IsPause = true;
}

void GamePlay::update() {
    if (qs::GameObject* panel = internetconnectionerror.get()) panel->setActive(!mission::networkReachable());
    // The pause key does what the pause button does.
    if (qs::gameInput().pressed(qs::actions::kPause) && !IsPause) PauseButtonClick();
}

bool GamePlay::mayShoot() {
    if (mission::networkReachable()) return true;
    qs::log::info("nointernet");
    return false;
}

void GamePlay::afterShot(qs::kit::Gun& gun) {
    // A trigger held down asks the gun every frame; only a shot that left the muzzle counts as one.
    const int serial = qs::kit::Gun::lastReport().serial;
    if (serial != countedShot_) {
        countedShot_ = serial;
        if (ScoreManager* keeper = ScoreManager::instance.get()) keeper->countShot();
    }
    if (gun.spareAmmo == 0)
        if (qs::GameObject* panel = AmmoEnded.get()) panel->setActive(true);
}

bool GamePlay::followBullet(const qs::GameObject& character) {
    const std::string& tag = character.tag();
    if (tag == "Enemy") return true;
    if (tag == "prisoner") return prisonerCount > 6;
    if (tag == "boatman") return BoatCount > 0;
    return false;
}

void GamePlay::onEnemyKilled() {
    ++EnemyCount;
    const Levels* lvl = currentLevel();
    if (!lvl || EnemyCount != lvl->TotalEnemyForKilled) return;
    if (ScoreManager* score = ScoreManager::instance.get()) {
        GameOver::Score = score->Score;
        GameOver::BestDistance = score->BestDistance;
        score->settle();
    }
    invoke("levelcomplete", 5);
}

void GamePlay::onCivilianKilled() {
    ScoreManager::settleMission();
    invoke("gameover", 2);
}

void GamePlay::PauseButtonClick() {
    mission::showInterstitial();
    IsPause = true;
    gameObject().runtime().setTimeScale(0);
    if (qs::GameObject* panel = PauseDialouge.get()) panel->setActive(true);
    mission::displayAds();
}

void GamePlay::Resume() {
    // Undoes both halves of the freeze, whether start() or PauseButtonClick() set it.
    gameObject().runtime().setTimeScale(1);
    IsPause = false;
    if (qs::GameObject* panel = PauseDialouge.get()) panel->setActive(false);
}

void GamePlay::Restart() {
    mission::showInterstitial();
    // PauseButtonClick() may have left the scale at 0, so it is put back before the scene is
    // loaded again.
    gameObject().runtime().setTimeScale(1);
    gameObject().runtime().loadScene("MyScene");
}

void GamePlay::mainmenu() {
    mission::showInterstitial();
    gameObject().runtime().setTimeScale(1);
    mission::displayAds();
    IsPause = false;
    gameObject().runtime().loadScene("MainMenu");
}

void GamePlay::gotogunselection() {
    gameObject().runtime().loadScene("VehicleSelection");
}

void GamePlay::helpshow() {
    qs::GameObject* panel = ObjectivePannel.get();
    if (!panel) return;
    // Help stops the mission as the pause does; closing it goes on only if help was what stopped it.
    if (!IsPause && !panel->activeSelf()) {
        helpPaused_ = true;
        IsPause = true;
        gameObject().runtime().setTimeScale(0);
    }
    panel->setActive(true);
}

void GamePlay::helpOff() {
    if (qs::GameObject* panel = ObjectivePannel.get()) panel->setActive(false);
    if (helpPaused_) {
        helpPaused_ = false;
        IsPause = false;
        gameObject().runtime().setTimeScale(1);
    }
}

void GamePlay::firstfiredone() {
    // From here on soldiersEngage() returns true, so the enemy soldiers may fight back.
    FirstFire = true;
}

void GamePlay::gameover() {
    mission::showInterstitial();
    // The outcome must be written before the load, because GameOver::start() reads it in the new
    // scene.
    GameOver::levelfail = true;
    GameOver::innocent = true;
    GameOver::Levelscore = 0; // a failed mission adds nothing to the total score
    IsPause = false;
    gameObject().runtime().loadScene("GameOver");
}

void GamePlay::levelcomplete() {
    mission::showInterstitial();
    GameOver::leveldone = true;
    // The total score sums the scores of missions completed by kills, taken when the completion runs.
    GameOver::Levelscore = GameOver::Score;
    gameObject().runtime().loadScene("GameOver");
}

void GamePlay::describe(qs::TypeBuilder<GamePlay>& t) {
    t.field("level", &GamePlay::level)
        .field("player", &GamePlay::player)
        .field("gunlist", &GamePlay::gunlist)
        .field("selectedgun", &GamePlay::selectedgun)
        .field("parent", &GamePlay::parent)
        .field("environment", &GamePlay::environment)
        .field("SkyboxDay", &GamePlay::SkyboxDay)
        .field("skyboxNight", &GamePlay::skyboxNight)
        .field("dirc", &GamePlay::dirc)
        .field("groundSurface", &GamePlay::groundSurface)
        .field("sysHour", &GamePlay::sysHour)
        .field("EnemyCount", &GamePlay::EnemyCount)
        .field("FirstFire", &GamePlay::FirstFire)
        .field("IsPause", &GamePlay::IsPause)
        .field("prisonerCount", &GamePlay::prisonerCount)
        .field("BoatCount", &GamePlay::BoatCount)
        .field("PauseDialouge", &GamePlay::PauseDialouge)
        .field("ObjectivePannel", &GamePlay::ObjectivePannel)
        .field("LevelEndPannel", &GamePlay::LevelEndPannel)
        .field("internetconnectionerror", &GamePlay::internetconnectionerror)
        .field("AmmoEnded", &GamePlay::AmmoEnded)
        .operation("PauseButtonClick", &GamePlay::PauseButtonClick)
        .operation("Resume", &GamePlay::Resume)
        .operation("Restart", &GamePlay::Restart)
        .operation("mainmenu", &GamePlay::mainmenu)
        .operation("gotogunselection", &GamePlay::gotogunselection)
        .operation("helpshow", &GamePlay::helpshow)
        .operation("helpOff", &GamePlay::helpOff)
        .operation("firstfiredone", &GamePlay::firstfiredone)
        .operation("gameover", &GamePlay::gameover)
        .operation("levelcomplete", &GamePlay::levelcomplete);
}
