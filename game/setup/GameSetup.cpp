/*
 * Prepares a runtime for the game: it registers component types, scenario commands and scenes, and
 * a Session starts and stops the systems that run beside them. The registration functions only
 * forward to the libraries and game modules, and keep no state here. A level choice is left in the
 * shared LevelSelection instance, where a mission scene can find it. A Session refers to its
 * runtime without owning it, so the runtime has to outlive it.
 */
#include "setup/GameSetup.h"
#include "setup/KillCam.h"
#include "setup/MissionReplay.h"

#include "ads/AdsScenario.h"
#include "ads/AdsTypes.h"
#include "characters/CharactersTypes.h"
#include "content/ContentCommands.h"
#include "content/UnityDLC.h"
#include "menus/LevelSelection.h"
#include "menus/MenusScenario.h"
#include "mission/GamePlay.h"
#include "mission/MissionCommands.h"
#include "online/OnlineTypes.h"
#include "shop/VehicleSelection.h"
#include "state/StateTypes.h"

#include "ads/AdStandIns.h"
#include "shooting/ShootingTypes.h"

#include "anim/AnimAssets.h"
#include "audio/AudioClip.h"
#include "audio/AudioSource.h"
#include "core/GameObject.h"
#include "core/Runtime.h"
#include "data/Prefabs.h"
#include "data/SceneRegistry.h"
#include "graphics/Graphics.h"
#include "nav/NavMeshAgent.h"
#include "nav/NavScenarioCommands.h"
#include "nav/NavWorld.h"
#include "net/HttpClient.h"
#include "physics/PhysicsWorld.h"
#include "platform/Settings.h"
#include "render/InputState.h"
#include "ui/UiTypes.h"

namespace game {

void registerTypes() {
    qs::registerGraphicsTypes();
    qs::anim::registerTypes();
    qs::audio::registerTypes();
    qs::registerPhysicsTypes();
    qs::registerNavTypes();
    qs::ui::registerTypes();
    qs::kit::registerShootingTypes();
    registerStateTypes();
    registerOnlineTypes();
    registerAdsTypes();
    registerMenusTypes();
    registerContentTypes();
    registerShopTypes();
    registerMissionTypes();
    registerCharactersTypes();
    registerKillCamTypes();
}

void registerScenarioCommands() {
    qs::anim::registerScenarioCommands();
    qs::registerNavScenarioCommands();
    registerAdsScenarioCommands();
    registerMissionCommands();
    registerCharactersCommands();
    registerAutoplayCommands();
    registerKillCamCommands();
    registerContentCommands();
    registerMenusScenarioCommands();
}

// The prefab and sound folders are set before the scenes are registered, and the three share the
// one root.
int registerScenes(qs::Runtime& runtime, const std::string& appData) {
    qs::data::Prefabs::shared().setFolder(appData + "/prefabs");
    qs::audio::setSoundFolder(appData + "/sounds");
    return qs::data::registerScenes(runtime, appData + "/scenes");
}

void chooseLevel(qs::Runtime& runtime, int level) {
    // A selection that already exists is changed in place, so repeated calls do not pile up
    // objects.
    if (LevelSelection* screen = LevelSelection::instance.get()) {
        screen->CurrentLevel = level;
        return;
    }
    // The object has to survive the load of the mission scene, or the choice would be lost with
    // the scene that was open when it was made.
    qs::GameObject* pick = runtime.createObject("LevelSelection");
    runtime.dontDestroyOnLoad(pick);
    pick->addComponent<LevelSelection>()->CurrentLevel = level;
    LevelSelection::instance = pick->getComponent<LevelSelection>();
}

Session::Session(qs::Runtime& runtime, const qs::Settings& settings)
    : runtime_(runtime), physics_(std::make_unique<qs::PhysicsWorld>(runtime)),
      nav_(std::make_unique<qs::NavWorld>(runtime)), http_(qs::net::startNetworking(runtime, settings)),
      inputFrameEnd_(std::make_unique<qs::InputFrameEnd>()) {
    // The input state is shared by the whole process, so it is cleared to keep keys held in an
    // earlier run out of this one.
    qs::kit::applyAdSettings(settings);
    qs::gameInput().clear();
    // The runtime gets a plain pointer while the session keeps ownership, so the destructor has to
    // remove the system before its memory goes.
    runtime.addSystem(inputFrameEnd_.get());
    recorder_ = std::make_unique<MissionRecorder>(runtime);
    shots_ = std::make_unique<ShotRecorder>(runtime);
}

Session::~Session() {
    // Taken down in the reverse of the order of construction. The shot recorder removes itself
    // from the runtime in its own destructor, so runtime_ must still be alive here.
    shots_.reset();
    recorder_.reset();
    runtime_.removeSystem(inputFrameEnd_.get());
    http_.reset();
    nav_.reset();
    physics_.reset();
}

} // namespace game
