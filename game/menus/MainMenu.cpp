/*
 * Sets up the menu's links, time scale, banner and volume at start, then answers the buttons. The
 * stored "sound" number is 0 for on and 1 for off, and three things have to agree: that number,
 * the listener's volume and which of the two sound buttons is visible. The start step derives
 * volume and buttons from the store, while the two sound handlers set all three together.
 */
#include "menus/MainMenu.h"

#include "menus/PlayerSettings.h"

#include "ads/AdsController.h"

#include "audio/AudioDevice.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "net/Reachability.h"
#include "platform/Application.h"
#include "platform/Settings.h"
#include "platform/SettingsStore.h"

namespace {

void show(const qs::Ref<qs::GameObject>& obj, bool on) {
    if (qs::GameObject* o = obj.get()) o->setActive(on);
}

void displayads() {
    if (AdsController* ads = AdsController::Instance())
        ads->displayads();
    else
        qs::log::warning("menu: no ads facade");
}

} // namespace

std::string MainMenu::storeLink() {
    return qs::Settings::global().getString("store-host") +
           "/store/apps/details?id=" + qs::application::identifier();
}

void MainMenu::awake() {
    Rateus = MoreApps = storeLink();
}

void MainMenu::start() {
    // Written again over whatever the two fields received since awake, so a value given to them in
    // between does not survive the start.
    Rateus = MoreApps = storeLink();
    gameObject().runtime().setTimeScale(1);
    if (!qs::net::internetReachable()) qs::log::info("Error. Check internet connection!");
    if (AdsController* ads = AdsController::Instance())
        ads->ShowBannerTC();
    else
        qs::log::warning("menu: no ads facade");
    // A stored number other than 0 or 1 leaves both the volume and the buttons as they were.
    const int sound = qs::SettingsStore::global().getInt("sound");
    if (sound == 0) {
        qs::AudioListener::setVolume(menus::soundOnVolume());
        showSoundButtons(true);
    } else if (sound == 1) {
        qs::AudioListener::setVolume(0);
        showSoundButtons(false);
    }
    qs::application::setKeepScreenAwake(true);
}

void MainMenu::update() {
    show(checkconnectionerror, !qs::net::internetReachable());
}

// Each button leads to the opposite state, so the two are switched in opposite directions.
void MainMenu::showSoundButtons(bool soundOn) {
    show(soundoff, soundOn);
    show(soundon, !soundOn);
}

void MainMenu::Play() {
    gameObject().runtime().loadScene(NextSceneName);
    displayads();
}

void MainMenu::soundonfun() {
    // The level comes from the stored master volume, not a fixed 1: a stored 70 gives 0.7.
    qs::AudioListener::setVolume(menus::soundOnVolume());
    showSoundButtons(true);
    qs::SettingsStore::global().setInt("sound", 0);
}

void MainMenu::soundoffun() {
    qs::AudioListener::setVolume(0);
    showSoundButtons(false);
    qs::SettingsStore::global().setInt("sound", 1);
}

void MainMenu::RateUs() {
    qs::application::openUrl(Rateus);
}

void MainMenu::MoreApp() {
    qs::application::openUrl(MoreApps);
}

void MainMenu::quit() {
    qs::application::quit();
}

void MainMenu::describe(qs::TypeBuilder<MainMenu>& t) {
    t.field("Rateus", &MainMenu::Rateus)
        .field("MoreApps", &MainMenu::MoreApps)
        .field("NextSceneName", &MainMenu::NextSceneName)
        .field("soundoff", &MainMenu::soundoff)
        .field("soundon", &MainMenu::soundon)
        .field("checkconnectionerror", &MainMenu::checkconnectionerror)
        .operation("Play", &MainMenu::Play)
        .operation("soundonfun", &MainMenu::soundonfun)
        .operation("soundoffun", &MainMenu::soundoffun)
        .operation("RateUs", &MainMenu::RateUs)
        .operation("MoreApp", &MainMenu::MoreApp)
        .operation("quit", &MainMenu::quit);
}
