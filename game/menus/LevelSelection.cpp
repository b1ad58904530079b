/*
 * Opens the level buttons up to the saved progress, records the picked level, starts the mission
 * scene and pages through the chapters. start() makes this screen the shared instance;
 * chosenLevel() reads the pick from it while it lives, and from lastLevel_ once onDestroy() has
 * copied it there. Right() and Left() move EnID, derive UnityDLC::EnviornmentID from it and ask
 * the content loader for a refresh. The ads, progress and loader objects may each be absent; a log
 * line is then written and the screen carries on.
 */
#include "menus/LevelSelection.h"

#include "ads/AdmobManagerInt.h"
#include "ads/AdsController.h"
#include "content/UnityDLC.h"
#include "state/SingltonClass.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "net/Reachability.h"

#include <algorithm>

namespace {

void show(const qs::Ref<qs::GameObject>& obj, bool on) {
    if (qs::GameObject* o = obj.get()) o->setActive(on);
}

void displayads() {
    if (AdsController* ads = AdsController::Instance())
        ads->displayads();
    else
        qs::log::warning("level selection: no ads facade");
}

int levelsUnlocked() {
    if (SingltonClass* holder = SingltonClass::Instance.get()) return holder->data.levelsUnlocked;
    qs::log::warning("level selection: no progress holder; only level 1 is open");
    return 1;
}

// The content loader's part of the screen: loading the downloaded chapters and refreshing their download
// items, through the loader whose scene started last.
void contentInit() {
    if (UnityDLC* loader = UnityDLC::main.get())
        loader->Init();
    else
        qs::log::info("level selection: no content loader; no downloaded chapters are loaded");
}

void contentShowDlc() {
    if (UnityDLC* loader = UnityDLC::main.get())
        loader->showDlc();
    else
        qs::log::info("level selection: no content loader; the chapter's downloads are not refreshed");
}

} // namespace

void LevelSelection::start() {
    instance = this;
    gameObject().runtime().setTimeScale(1);
    // Progress may exceed the number of buttons, so the smaller count is used: 4 unlocked levels
    // and 10 buttons open entries 0 to 3.
    const int open = std::min<int>(levelsUnlocked(), static_cast<int>(levels.size()));
    for (int i = 0; i < open; ++i)
        if (qs::Button* b = levels[static_cast<std::size_t>(i)].get()) {
            b->interactable = true;
            // An open level shows no padlock.
            if (qs::Transform* padlock = b->transform().find("Padlock"))
                padlock->gameObject().setActive(false);
        }
    // Progress, from the save file: the levels before the highest unlocked one are completed (completing a
    // level unlocks the next), and the highest unlocked one is the next to play.
    const int unlocked = levelsUnlocked();
    // Runs over all the buttons, so the marks of locked levels are switched off too. With 4 levels
    // unlocked, 1 to 3 show Done, 4 shows Next and the rest show neither; with more unlocked than
    // there are buttons, none shows Next.
    for (std::size_t i = 0; i < levels.size(); ++i) {
        qs::Button* b = levels[i].get();
        if (!b) continue;
        const int n = static_cast<int>(i) + 1;
        if (qs::Transform* done = b->transform().find("Done")) done->gameObject().setActive(n < unlocked);
        if (qs::Transform* next = b->transform().find("Next")) next->gameObject().setActive(n == unlocked);
    }
    if (onetimeplay) contentInit();
    // The mission scene's file is read while the player chooses.
    gameObject().runtime().prefetchScene("MyScene");
}

void LevelSelection::update() {
    show(checkconnectionerror, !qs::net::internetReachable());
}

void LevelSelection::onDestroy() {
    // Another screen may have taken over instance by now; the pick of this older one is then not
    // kept.
    if (instance.get() == this) lastLevel_ = CurrentLevel;
}

void LevelSelection::PlayLevel(int LevelNo) {
    if (AdmobManagerInt* ads = AdmobManagerInt::Instance())
        ads->ShowAd();
    else
        qs::log::warning("level selection: no interstitial manager; no interstitial shown");
    show(Loading, true);
    displayads();
    // Recorded before the scene is loaded, because the mission learns its level through
    // chosenLevel().
    CurrentLevel = LevelNo;
    if (LevelNo <= levelsUnlocked()) {
        show(Loading, true);
        gameObject().runtime().loadScene("MyScene");
    }
}

void LevelSelection::back() {
    displayads();
    gameObject().runtime().loadScene("VehicleSelection");
}

void LevelSelection::comingsoon() {
    show(comingsoonPannel, true);
}

void LevelSelection::comingsoonfalse() {
    show(comingsoonPannel, false);
}

void LevelSelection::Right() {
    const int pages = static_cast<int>(Chapters.size());
    if (EnID < pages - 1) ++EnID;
    // From page 0 of 3, EnID becomes 1 and the environment 0, then page 0 is hidden and page 1
    // shown. On the last page EnID stays, and the same page is shown again.
    UnityDLC::EnviornmentID = EnID - 1;
    contentShowDlc();
    if (EnID - 1 >= 0 && EnID - 1 < pages) show(Chapters[static_cast<std::size_t>(EnID - 1)], false);
    if (EnID >= 0 && EnID < pages) show(Chapters[static_cast<std::size_t>(EnID)], true);
}

void LevelSelection::Left() {
    if (EnID <= 0) return;
    const int pages = static_cast<int>(Chapters.size());
    if (EnID < pages) show(Chapters[static_cast<std::size_t>(EnID)], false);
    --EnID;
    // From page 2 the environment goes from 1 to 0. From page 1 it is already 0 and stays there
    // without a refresh, since EnID - 1 would be -1.
    if (UnityDLC::EnviornmentID > 0) {
        UnityDLC::EnviornmentID = EnID - 1;
        contentShowDlc();
    }
    if (EnID < pages) show(Chapters[static_cast<std::size_t>(EnID)], true);
}

int LevelSelection::chosenLevel() {
    LevelSelection* screen = instance.get();
    // Before a pick, a living screen gives its initial CurrentLevel; without a screen, lastLevel_
    // starts at 1.
    return screen ? screen->CurrentLevel : lastLevel_;
}

void LevelSelection::describe(qs::TypeBuilder<LevelSelection>& t) {
    t.field("CurrentLevel", &LevelSelection::CurrentLevel)
        .field("levels", &LevelSelection::levels)
        .field("Chapters", &LevelSelection::Chapters)
        .field("EnID", &LevelSelection::EnID)
        .field("Loading", &LevelSelection::Loading)
        .field("checkconnectionerror", &LevelSelection::checkconnectionerror)
        .field("comingsoonPannel", &LevelSelection::comingsoonPannel)
        .field("onetimeplay", &LevelSelection::onetimeplay)
        .field("left", &LevelSelection::left)
        .field("right", &LevelSelection::right)
        .field("dlcPrefab", &LevelSelection::dlcPrefab)
        .field("dlclevels", &LevelSelection::dlclevels)
        .operation("PlayLevel", &LevelSelection::PlayLevel)
        .operation("back", &LevelSelection::back)
        .operation("comingsoon", &LevelSelection::comingsoon)
        .operation("comingsoonfalse", &LevelSelection::comingsoonfalse)
        .operation("Right", &LevelSelection::Right)
        .operation("Left", &LevelSelection::Left);
}
