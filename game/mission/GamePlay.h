#pragma once
// The mission controller: builds the chosen level with the chosen gun, freezes the mission under the
// briefing, counts target kills, and hands a completed or failed outcome to the result scene.

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "graphics/Graphics.h"
#include "shooting/Gun.h"
#include "shooting/ShootingRules.h"
#include "shooting/Surface.h"

#include <vector>

/// One level of the mission scene.
struct Levels {
    /// Container of the level's own objects; inactive until its level is played.
    qs::Ref<qs::GameObject> LevelsObject;
    /// Start position and rotation of the player.
    qs::Ref<qs::Transform> Playerpos;
    /// The level's short objective hint; inactive until its level is played.
    qs::Ref<qs::GameObject> LevelShortHelp;
    /// Target kills that complete the level.
    int TotalEnemyForKilled = 0;
    /// What the level's ground is made of ("earth", "snow"): the shared ground's surface while it is played.
    std::string ground = "earth";

    static void describe(qs::TypeBuilder<Levels>& t);
};

class GamePlay : public qs::Behaviour, public qs::kit::ShootingRules {
public:
    /// The controller of the current mission scene; set when its object is created.
    static inline qs::Ref<GamePlay> instance;

    std::vector<Levels> level;
    qs::Ref<qs::GameObject> player;
    std::vector<qs::Ref<qs::GameObject>> gunlist;
    qs::Ref<qs::GameObject> selectedgun;
    qs::Ref<qs::GameObject> parent;
    std::vector<qs::Ref<qs::Transform>> environment;
    qs::SkyMaterial SkyboxDay;
    qs::SkyMaterial skyboxNight;
    qs::Ref<qs::Light> dirc;
    /// The surface of the ground every level shares; each level says what it is made of.
    qs::Ref<qs::kit::Surface> groundSurface;
    /// Hour of the local clock (0 to 23), read when the controller is made.
    int sysHour = 0;
    int EnemyCount = 0;
    bool FirstFire = false;
    bool IsPause = false;
    int prisonerCount = 0;
    int BoatCount = 0;
    qs::Ref<qs::GameObject> PauseDialouge;
    qs::Ref<qs::GameObject> ObjectivePannel;
    qs::Ref<qs::GameObject> LevelEndPannel;
    qs::Ref<qs::GameObject> internetconnectionerror;
    qs::Ref<qs::GameObject> AmmoEnded;

    GamePlay();
    void awake() override;
    void start() override;
    void update() override;

    void PauseButtonClick();
    void Resume();
    void Restart();
    void mainmenu();
    void gotogunselection();
    void helpshow();
    void helpOff();
    void firstfiredone();
    void gameover();
    void levelcomplete();

    /// Counts one target kill; the last needed one hands the score over and schedules the completion.
    void onEnemyKilled();
    /// Schedules the failure.
    void onCivilianKilled();

    // The fire control, bullet camera and enemy soldiers of the shooting kit follow these rules.
    /// The first pull of the trigger counts as the first fire, even when no shot leaves the gun.
    void triggerPulled() override { FirstFire = true; }
    /// Shoots only while the network is reachable; otherwise logs "nointernet".
    bool mayShoot() override;
    /// Switches on the ammunition-ended panel once the spare ammunition is used up.
    void afterShot(qs::kit::Gun& gun) override;
    /// Targets always; prisoners while more than six are counted; boatmen while any are counted.
    bool followBullet(const qs::GameObject& character) override;
    bool timeScaleLocked() override { return IsPause; }
    bool soldiersEngage() override { return FirstFire; }

    /// The level number this mission plays (from level selection; 1 when none ran).
    int levelNumber() const { return level_; }
    /// The copy of the chosen gun placed in the player's rig.
    qs::GameObject* gun() const { return gunCopy_.get(); }

    static void describe(qs::TypeBuilder<GamePlay>& t);

private:
    const Levels* currentLevel() const;
    /// True when a downloaded chapter took the level's place.
    bool placeEnvironment();
    /// The level's own scenery and its navigation mesh, or the chapter's scenery in its place.
    void useLevelScenery(qs::GameObject& levelObjects, bool chapterPlaced);
    int level_ = 1;
    qs::Ref<qs::GameObject> gunCopy_;
    bool helpPaused_ = false;
    /// The serial of the last shot counted (shots of earlier missions are not this one's).
    int countedShot_ = qs::kit::Gun::lastReport()
                           .serial; ///< the help panel stopped the mission (it was running when help opened)
};

void registerMissionTypes();
