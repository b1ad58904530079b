#pragma once
// The level-selection screen: makes the unlocked level buttons clickable, records the level the player picks
// and loads the mission; pages through the chapters, whose number picks the downloaded environment that
// levels above 2 are played in. Its latest instance carries the level picked last to the mission and the
// result screen; the reference outlives the screen's scene.

#include "content/DLC.h"
#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "ui/Button.h"

#include <vector>

class LevelSelection : public qs::Behaviour {
public:
    /// The screen that started last; set when its scene starts, never cleared.
    static inline qs::Ref<LevelSelection> instance;
    /// Number of the level last picked, counted from 1.
    int CurrentLevel = 1;
    /// Entry i is the button of level i + 1 (not clickable until the screen starts).
    std::vector<qs::Ref<qs::Button>> levels;
    /// The chapter pages; exactly one is shown.
    std::vector<qs::Ref<qs::GameObject>> Chapters;
    /// Index of the chapter page shown.
    int EnID = 0;
    qs::Ref<qs::GameObject> Loading;
    /// Tells the player that there is no network connection.
    qs::Ref<qs::GameObject> checkconnectionerror;
    /// Tells the player that more content is coming.
    qs::Ref<qs::GameObject> comingsoonPannel;
    /// When set, the screen asks the content loader to load the downloaded content when it starts.
    bool onetimeplay = false;
    /// The chapter arrows; the content loader shows them once the content is loaded.
    qs::Ref<qs::GameObject> left;
    qs::Ref<qs::GameObject> right;
    /// The content download items, filled and driven by the content loader.
    std::vector<qs::Ref<DLC>> dlcPrefab;
    /// Level entries of downloaded content; the content loader shows one per loaded bundle.
    std::vector<qs::Ref<qs::GameObject>> dlclevels;

    void start() override;
    void update() override;
    /// The screen's scene is going: its choice stays readable for the rest of the run.
    void onDestroy() override;

    /// Asks for an interstitial, records the level and, if it is unlocked, loads the mission.
    void PlayLevel(int LevelNo);
    /// Back to the gun shop.
    void back();
    void comingsoon();
    void comingsoonfalse();
    /// Pages to the next / previous chapter.
    void Right();
    void Left();

    /// The level the mission plays: the one picked last (also after the screen's scene is gone), or level 1
    /// when no level selection ran in this run.
    static int chosenLevel();

    static void describe(qs::TypeBuilder<LevelSelection>& t);
    /// Forgets the choice (tests).
    static void forget() {
        instance.reset();
        lastLevel_ = 1;
    }

private:
    static inline int lastLevel_ = 1;
};

void registerMenusTypes();
