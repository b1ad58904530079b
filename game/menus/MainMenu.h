#pragma once
// The main menu: play, sound on and off (kept in the settings store under "sound"), rating the game in the
// store, more games, the settings screen and quitting. It applies the stored sound setting when it starts and
// keeps the screen from sleeping.

#include "core/Behaviour.h"
#include "core/GameObject.h"

#include <string>

class MainMenu : public qs::Behaviour {
public:
    /// Opened by the rate button: the game's own store page.
    std::string Rateus;
    /// Opened by the more-games button: the game's own store page.
    std::string MoreApps;
    /// The scene the play button loads (set in the scene).
    std::string NextSceneName;
    /// Turns sound off; shown while sound is on.
    qs::Ref<qs::GameObject> soundoff;
    /// Turns sound on; shown while sound is off.
    qs::Ref<qs::GameObject> soundon;
    /// Tells the player that there is no network connection.
    qs::Ref<qs::GameObject> checkconnectionerror;

    void awake() override;
    void start() override;
    void update() override;

    void Play();
    void soundonfun();
    void soundoffun();
    void RateUs();
    void MoreApp();
    void quit();

    /// `<store-host>/store/apps/details?id=<application id>`.
    static std::string storeLink();

    static void describe(qs::TypeBuilder<MainMenu>& t);

private:
    void showSoundButtons(bool soundOn);
};
