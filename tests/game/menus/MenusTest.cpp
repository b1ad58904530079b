// The screens on the real scenes: the first screen's waits for the network and the privacy policy, the main
// menu's sound switch and links, level selection's unlocked levels, chapter pages and play, and the settings
// panel from the main menu and the pause panel.

#include "menus/LevelSelection.h"
#include "menus/MenuHelpers.h"
#include "menus/PlayerSettings.h"
#include "setup/GameSetup.h"
#include "shop/VehicleSelection.h"
#include "state/SingltonClass.h"

#include "ads/AdDisplay.h"
#include "ads/AdStandIns.h"
#include "ads/Datamanager.h"
#include "audio/AudioDevice.h"
#include "content/UnityDLC.h"
#include "core/Runtime.h"
#include "net/Reachability.h"
#include "platform/Application.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/SettingsStore.h"
#include "render/InputState.h"
#include "scenario/Scenario.h"
#include "ui/Text.h"

#include "game/GameFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

struct MenusTest : qs::test::GameFixture {
    MenusTest() : GameFixture("menus") {}
    void resetStatics() override {
        qs::application::setHeadless(true);
        UnityDLC::EnviornmentID = 0;
        qs::AudioListener::setVolume(0.5f); // the platform's default, whatever it is, is neither 0 nor 1
        qs::inputSettings() = {};
    }
    void SetUp() override {
        GameFixture::SetUp();
        options.setNetwork = [](bool online) {
            qs::net::setReachabilityOverride(online ? qs::net::Reachability::LocalNetwork
                                                    : qs::net::Reachability::NotReachable);
        };
    }
    void TearDown() override {
        GameFixture::TearDown();
        qs::inputSettings() = {};
    }
    /// The first screen with the policy accepted, then the main menu.
    void toMainMenu() {
        run("store-set privacyPolicy 1\nload termandcondition\nseconds 3.2\nexpect-scene MainMenu\n");
    }
};

constexpr const char* kPolicy = "FirstScreen/Canvas/PrivacyPolicy";
constexpr const char* kOffline = "FirstScreen/Canvas/NoNetwork";

TEST_F(MenusTest, TheFirstStartWaitsForTheNetworkAndForTheAccept) {
    const std::string policy = kPolicy, offline = kOffline;
    run("network offline\n"
        "load termandcondition\n"
        "seconds 10\n"
        "expect-scene termandcondition\n"
        "expect-visible " +
        offline +
        " true\n"
        "expect-visible " +
        policy +
        " false\n"
        "expect-active FirstScreen/Canvas/AdsStart false\n"
        // Nothing says "Loading..." while the screen waits for the network.
        "expect-visible FirstScreen/Canvas/AdsStart/Loading false\n"
        "network online\n"
        "frames 1\n"
        "expect-visible " +
        offline +
        " false\n"
        "expect-active FirstScreen/Canvas/AdsStart true\n"
        "expect-visible " +
        policy +
        " true\n"
        // Without the accept the screen stays.
        "seconds 10\n"
        "expect-scene termandcondition\n"
        "expect-store privacyPolicy absent\n"
        // Any link of the policy text opens the policy document the live-ops server serves.
        "tap " +
        policy +
        "/Box/Text privacy\n"
        "expect-log open link: " +
        qs::Settings::global().getString("privacy-policy-url") +
        "\n"
        // The link is subscribed once, when the scene starts: switched off and on, the text opens nothing.
        "set-active " +
        policy +
        "/Box/Text false\n"
        "set-active " +
        policy +
        "/Box/Text true\n"
        "clear-log\n"
        "tap " +
        policy +
        "/Box/Text privacy\n"
        "expect-no-log open link: " +
        qs::Settings::global().getString("privacy-policy-url") +
        "\n"
        "press " +
        policy +
        "/Box/Accept\n"
        "frames 1\n"
        "expect-store privacyPolicy 1\n"
        "expect-visible " +
        policy +
        " false\n"
        "seconds 0.9\n"
        "expect-scene termandcondition\n"
        "seconds 0.2\n"
        "expect-scene MainMenu\n");
}

TEST_F(MenusTest, ALaterStartPassesThreeSecondsAfterTheNetworkIsSeen) {
    const std::string policy = kPolicy;
    run("store-set privacyPolicy 1\n"
        "network offline\n"
        "load termandcondition\n"
        "seconds 5\n"
        "expect-scene termandcondition\n"
        "network online\n"
        "seconds 2.9\n"
        "expect-scene termandcondition\n"
        "expect-visible " +
        policy +
        " false\n"
        "seconds 0.2\n"
        "expect-scene MainMenu\n");
    // Lost again on the menu: its own panel shows exactly while the network is gone.
    run("expect-visible Canvas/NoNetwork false\n"
        "network offline\nframes 1\nexpect-visible Canvas/NoNetwork true\n"
        "network online\nframes 1\nexpect-visible Canvas/NoNetwork false\n");
}

TEST_F(MenusTest, TheMainMenuAppliesTheStoredSoundSetting) {
    struct Case {
        const char* stored; // "absent" or the value
        float volume;
        bool soundOffShown, soundOnShown;
    };
    const Case cases[] = {
        {"absent", 1, true, false},
        {"0", 1, true, false},
        {"1", 0, false, true},
        {"2", 0.5f, true, false}, // not a value the game writes: the scene's buttons and the volume stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        qs::SettingsStore::global().deleteAll();
        qs::AudioListener::setVolume(0.5f);
        run(std::string(c.stored) == "absent" ? "" : std::string("store-set sound ") + c.stored + "\n");
        toMainMenu();
        run(std::string("frames 1\nexpect-volume ") + std::to_string(c.volume) +
            "\nexpect-visible Canvas/SoundOff " + (c.soundOffShown ? "true" : "false") +
            "\nexpect-visible Canvas/SoundOn " + (c.soundOnShown ? "true" : "false") + "\n");
    }
    EXPECT_TRUE(qs::application::keepScreenAwake());
    // Silent at start; the sound-on button stores 0 and restores the volume, and back.
    qs::SettingsStore::global().deleteAll();
    run("store-set sound 1\n");
    toMainMenu();
    run("frames 1\n"
        "press Canvas/SoundOn\n"
        "frames 1\n"
        "expect-store sound 0\nexpect-volume 1\n"
        "expect-visible Canvas/SoundOff true\nexpect-visible Canvas/SoundOn false\n"
        "press Canvas/SoundOff\n"
        "frames 1\n"
        "expect-store sound 1\nexpect-volume 0\n"
        // Sound on plays at the player's master volume.
        "store-set masterVolume 40\n"
        "press Canvas/SoundOn\n"
        "frames 1\n"
        "expect-volume 0.4\n");
}

TEST_F(MenusTest, TheMainMenuLinksPlayAndQuit) {
    toMainMenu();
    const std::string store =
        "open link: https://play.google.com/store/apps/details?id=com.quiverstone.sniper";
    run("frames 1\n"
        "press Canvas/Rate\nframes 1\nexpect-log " +
        store +
        "\n"
        "clear-log\n"
        "press Canvas/MoreGames\nframes 1\nexpect-log " +
        store +
        "\n"
        "expect Menu MainMenu Rateus "
        "\"https://play.google.com/store/apps/details?id=com.quiverstone.sniper\"\n");
    // Play goes to the gun shop (straight to level selection in a checkout without the shop).
    const char* next = rt->hasScene("VehicleSelection") ? "VehicleSelection" : "LevelSelection";
    run(std::string("press Canvas/Play\nframes 2\nexpect-scene ") + next + "\nexpect-quit false\n");
    run("load Mainmenu\nframes 1\npress Canvas/Quit\nframes 1\nexpect-quit true\n");
}

TEST_F(MenusTest, LevelButtonsOpenAndShowProgressFromTheProgressRecord) {
    struct Case {
        int unlocked;
        int clickable;
    };
    for (Case c : {Case{1, 1}, Case{4, 4}, Case{30, 30}, Case{31, 30}}) {
        SCOPED_TRACE(c.unlocked);
        run("load termandcondition\nframes 1\n");
        SingltonClass::Instance->data.levelsUnlocked = c.unlocked;
        std::string script = "load LevelSelection\n"
                             // Before the screen starts no level can be clicked.
                             "expect Canvas/Level1 Button interactable false\n"
                             "frames 1\n"
                             // The screen's content loader starts first, so it is there to load the downloads
                             // on the first visit.
                             "expect-no-log level selection: no content loader\n";
        for (int n = 1; n <= 30; ++n) {
            const std::string button = "Canvas/Level" + std::to_string(n);
            script +=
                "expect " + button + " Button interactable " + (n <= c.clickable ? "true" : "false") + "\n";
            // Progress marks: the levels before the highest unlocked one were completed; that one is next.
            script += "expect-visible " + button + "/Done " + (n < c.unlocked ? "true" : "false") + "\n";
            script += "expect-visible " + button + "/Next " + (n == c.unlocked ? "true" : "false") + "\n";
        }
        run(script);
    }
}

TEST_F(MenusTest, PlayLevelRecordsTheLevelAsksForAnInterstitialAndLoadsOnlyAnUnlockedOne) {
    run("load termandcondition\nframes 1\n");
    SingltonClass::Instance->data.levelsUnlocked = 4;
    Datamanager::isads(1);
    run("ad-fill admob always\n"
        "frames 3\n"
        "load LevelSelection\n"
        "frames 2\n"
        "expect-visible Canvas/Loading false\n"
        // Level 5 is locked: it is recorded, the ad is asked for, and nothing loads.
        "call Screen LevelSelection PlayLevel 5\n"
        "frames 2\n"
        "expect Screen LevelSelection CurrentLevel 5\n"
        "expect-log AdShow\n"
        "expect-scene LevelSelection\n"
        "clear-log\n"
        "close-ad\n"
        "frames 2\n"
        "press Canvas/Level3\n"
        "expect-visible Canvas/Loading true\n"
        // The interstitial shown is not loaded again: the request falls through the chain.
        "expect-log Interstitial ad not ready at the moment! Please try again later!\n"
        "frames 2\n"
        "expect-scene MyScene\n");
    EXPECT_EQ(LevelSelection::chosenLevel(), 3) << "the choice outlives the screen";
}

TEST_F(MenusTest, AnAdThatWaitsForThePlayerIsAPanelOverEveryScreenThatClosesOnItsButton) {
    // As in the window: the ads do not close by themselves. The first ad is the AdMob interstitial, shown by
    // level selection's play over the mission it loads; the next falls through to the rewarded video, shown
    // by the mission's pause button, above the pause panel that opens after it.
    qs::kit::resetAdStandIns();
    struct Reset {
        ~Reset() {
            qs::kit::resetAdStandIns();
        } // also when a line fails: the next test's ads close by themselves
    } reset;
    const std::string admob = "AdMob:ca-app-pub-3940256099942544/1033173712";
    run("load termandcondition\nframes 1\nstore-set isads 1\nseconds 1.5\n"
        "ad-auto-close off\nad-fill admob never\n"
        "ad-fill video never Interstitial_Android\nad-fill video always Rewarded_Android\n"
        "load LevelSelection\nframes 1\n"
        "press-bound PlayLevel 1\nframes 2\n"
        "expect-scene MyScene\n"
        "expect-ad-on-screen " +
        admob +
        "\n"
        "expect-log HandleAdOpened event received\n"
        "expect-text AdPanel/Ad/From \"An ad from AdMob\"\n"
        "expect-text AdPanel/Ad/Id \"Interstitial ca-app-pub-3940256099942544/1033173712\"\n"
        "expect-text AdPanel/Ad/Countdown \"Close in 3\"\n"
        "expect-visible AdPanel/Ad/Close false\n"
        // Behind the ad the mission's briefing takes no press.
        "clear-log\n"
        "press Canvas/Briefing/OK\n"
        "expect-log press: 'Canvas/Briefing/OK' is behind a dialog; nothing happens\n"
        "seconds 2.5\n"
        "expect-text AdPanel/Ad/Countdown \"Close in 1\"\n"
        "seconds 0.6\n"
        "expect-visible AdPanel/Ad/Close true\n"
        "expect-ad-on-screen " +
        admob +
        "\n"
        "expect-no-log HandleAdClosed event received\n"
        "press AdPanel/Ad/Close\nframes 1\n"
        "expect-log HandleAdClosed event received\n"
        "expect-ad-on-screen none\n"
        "expect-no-object AdPanel\n"
        "press Canvas/Briefing/OK\nframes 2\n"
        "expect-time-scale 1\n"

        // The pause button asks for an ad, then opens its panel and stops the mission: the ad stays on top.
        "clear-log\n"
        "press Canvas/PauseButton\nframes 1\n"
        "expect-ad-on-screen video:Rewarded_Android\n"
        "expect-visible Canvas/Pause true\n"
        "expect-time-scale 0\n"
        "expect-text AdPanel/Ad/From \"An ad from the video ad network\"\n"
        "expect-text AdPanel/Ad/Countdown \"Reward in 5\"\n"
        "press Canvas/Pause/Resume\n"
        "expect-log press: 'Canvas/Pause/Resume' is behind a dialog; nothing happens\n"
        // Its countdown runs while the mission stands still.
        "seconds 5.1\n"
        "expect-text AdPanel/Ad/Countdown \"Reward earned\"\n"
        "expect-no-log ad stand-in: video:Rewarded_Android rewarded\n"
        "press AdPanel/Ad/Close\nframes 1\n"
        "expect-log ad stand-in: video:Rewarded_Android rewarded\n"
        "expect-log ad stand-in: video:Rewarded_Android closed\n"
        "expect-ad-on-screen none\n"
        "expect-ads-shown 2\n"
        "press Canvas/Pause/Resume\nframes 1\n"
        "expect-time-scale 1\n");
    const auto& shown = qs::kit::AdDisplay::get().shownAds();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[0].rewarded);
    EXPECT_TRUE(shown[1].rewarded);
}

TEST_F(MenusTest, ChapterPagesAtBothEnds) {
    run("load termandcondition\nframes 1\nload LevelSelection\nframes 1\nclear-log\n");
    struct Step {
        const char* op;
        int page;
        int environment;
    };
    // Four pages (the home ground and three downloadable chapters): right to the last page and once more,
    // then left back past the first page. That a page change sets the download items up again is a content
    // test.
    const Step steps[] = {
        {"Right", 1, 0}, {"Right", 2, 1}, {"Right", 3, 2}, {"Right", 3, 2},
        {"Left", 2, 1},  {"Left", 1, 0},  {"Left", 0, 0},  {"Left", 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.op) + " to page " + std::to_string(s.page));
        run(std::string("clear-log\ncall Screen LevelSelection ") + s.op + "\nframes 1\n" +
            "expect Screen LevelSelection EnID " + std::to_string(s.page) + "\n");
        EXPECT_EQ(UnityDLC::EnviornmentID, s.environment);
        for (int p = 0; p < 4; ++p)
            run("expect-visible Canvas/Chapter" + std::to_string(p + 1) + " " +
                (p == s.page ? "true" : "false") + "\n");
    }
    run("press Canvas/More\nexpect-visible Canvas/ComingSoon true\n"
        "press Canvas/ComingSoon/Box/Close\nexpect-visible Canvas/ComingSoon false\n");
}

TEST_F(MenusTest, TheSettingsPanelChangesTheAimAtOnceAndKeepsItInTheStore) {
    toMainMenu();
    run("press Canvas/Settings\n"
        "frames 1\n"
        "expect-visible Canvas/SettingsPanel true\n"
        "expect-text Canvas/SettingsPanel/Box/MouseValue \"100 %\"\n"
        "slide Canvas/SettingsPanel/Box/Mouse 1\n"
        "slide Canvas/SettingsPanel/Box/Zoomed 0\n"
        "press Canvas/SettingsPanel/Box/InvertY\n"
        "press Canvas/SettingsPanel/Box/MouseAim\n"
        "press Canvas/SettingsPanel/Box/WindowSize\n"
        "slide Canvas/SettingsPanel/Box/Volume 0.25\n"
        "frames 1\n"
        "expect-text Canvas/SettingsPanel/Box/MouseValue \"400 %\"\n"
        "expect-text Canvas/SettingsPanel/Box/InvertY/Label \"Invert Y: on\"\n"
        "expect-text Canvas/SettingsPanel/Box/MouseAim/Label \"Mouse: drag to aim\"\n"
        "expect-text Canvas/SettingsPanel/Box/WindowSize/Label \"Window: 1600 x 900\"\n"
        "expect-store mouseSensitivity 400\n"
        "expect-store zoomSensitivity 10\n"
        "expect-store invertY 1\n"
        "expect-store mouseAim 1\n"
        "expect-store windowWidth 1600\n"
        "expect-volume 0.25\n"
        "press Canvas/SettingsPanel/Box/Close\n"
        "expect-visible Canvas/SettingsPanel false\n");
    const qs::InputSettings& input = qs::inputSettings();
    EXPECT_FLOAT_EQ(input.mouseSensitivity, 4);
    EXPECT_FLOAT_EQ(input.zoomedSensitivity, 0.1f);
    EXPECT_TRUE(input.invertY);
    EXPECT_EQ(input.mouseAim, qs::MouseAim::Drag);
    EXPECT_EQ(qs::windowRequest().width, 1600);
    EXPECT_EQ(qs::windowRequest().height, 900);

    // Only the sizes that fit the display are offered: on a 1366 x 768 desktop 1280 x 720 follows 1024 x 576,
    // then the sizes wrap round.
    qs::displayArea() = {1366, 768};
    run("press Canvas/Settings\nframes 1\n");
    for (const char* want : {"1024 x 576", "1280 x 720", "1024 x 576"})
        run(std::string("press Canvas/SettingsPanel/Box/WindowSize\n") +
            "expect-text Canvas/SettingsPanel/Box/WindowSize/Label \"Window: " + want + "\"\n");
    qs::displayArea() = {};
    run("press Canvas/SettingsPanel/Box/Close\n");

    // The next run reads them back, clamping what the game never writes.
    qs::inputSettings() = {};
    qs::SettingsStore::global().setInt("touchSensitivity", 5000);
    menus::applyPlayerSettings(menus::loadPlayerSettings());
    EXPECT_FLOAT_EQ(qs::inputSettings().mouseSensitivity, 4);
    EXPECT_FLOAT_EQ(qs::inputSettings().touchSensitivity, 4);
    EXPECT_TRUE(qs::inputSettings().invertY);

    // Sound off keeps the volume at 0 while the master volume moves.
    run("load MainMenu\nframes 1\npress Canvas/SoundOff\npress Canvas/Settings\nframes 1\n"
        "slide Canvas/SettingsPanel/Box/Volume 0.8\nexpect-volume 0\nexpect-store masterVolume 80\n"
        "press Canvas/SettingsPanel/Box/Defaults\nexpect-store mouseSensitivity 100\nexpect-store invertY "
        "0\n");
    EXPECT_EQ(qs::inputSettings().mouseAim, qs::MouseAim::Look);
}

TEST_F(MenusTest, KeysAndButtonsAreBoundAgainKeptInTheStoreAndTheDefaultsComeBack) {
    qs::inputBindings() = {};
    toMainMenu();
    // "@" stands for the controls panel's box.
    auto panel = [](std::string script) {
        for (std::size_t at; (at = script.find('@')) != std::string::npos;)
            script.replace(at, 1, "Canvas/SettingsPanel/Controls/Box/");
        return script;
    };
    run(panel(R"(press Canvas/Settings
frames 1
press Canvas/SettingsPanel/Box/Controls
frames 1
expect-visible Canvas/SettingsPanel/Controls true
expect-text @FireKey/Label Space
expect-text @FirePad/Label RT
expect-text @HoldbreathPad/Label LB
# A click waits for the next key; it is the panel's alone and binds the action.
press @FireKey
frames 1
expect-text @FireKey/Label ...
key G
frames 1
expect-text @FireKey/Label G
expect-store keyFire1 103
# A key that another action has: the two change places, so no key does two things.
press @ReloadKey
frames 1
key G
frames 1
expect-text @ReloadKey/Label G
expect-text @FireKey/Label R
# Escape leaves the key as it was.
press @ZoomKey
frames 1
key Escape
frames 1
expect-text @ZoomKey/Label Z
expect-text @Hint "Click a key or a button to change it"
# Waiting for a key, the pad's B cancels too (a player on the pad alone is not stuck).
press @ZoomKey
frames 1
pad-button B
frames 1
expect-text @ZoomKey/Label Z
expect-text @Hint "Click a key or a button to change it"
press @HoldbreathPad
frames 1
pad-button "Left stick"
frames 1
expect-text @HoldbreathPad/Label "Left stick"
expect-store padHoldBreath 7
press @Close
frames 1
expect-visible Canvas/SettingsPanel/Controls false
)"));
    EXPECT_EQ(qs::inputBindings().actionOfKey('g'), "Reload");
    EXPECT_EQ(qs::inputBindings().actionOfPad(7), "HoldBreath");

    // The next run reads them back from the store.
    qs::inputBindings() = {};
    menus::applyPlayerSettings(menus::loadPlayerSettings());
    EXPECT_EQ(qs::inputBindings().actionOfKey('g'), "Reload");
    EXPECT_EQ(qs::inputBindings().actionOfKey('r'), "Fire1");
    EXPECT_EQ(qs::inputBindings().actionOfKey(' '), "");
    EXPECT_EQ(qs::inputBindings().actionOfPad(7), "HoldBreath");
    EXPECT_EQ(qs::inputBindings().actionOfPad(9), "")
        << "LB was hold breath's, and it has the stick click now";

    // A stored set that would give one key to two actions is not half applied: the default keys hold, and
    // the gamepad's buttons, which are sound, stay as bound.
    qs::SettingsStore::global().setInt("keyZoom", 'g');
    menus::applyPlayerSettings(menus::loadPlayerSettings());
    EXPECT_EQ(qs::inputBindings().actionOfKey(' '), "Fire1");
    EXPECT_EQ(qs::inputBindings().actionOfKey('g'), "");
    EXPECT_EQ(qs::inputBindings().actionOfPad(7), "HoldBreath");
    qs::SettingsStore::global().setInt("keyZoom", 'z');

    // The controls panel's defaults bring the keys and buttons back, and nothing else.
    run(panel(R"(store-set mouseSensitivity 250
load MainMenu
frames 1
press Canvas/Settings
frames 1
press Canvas/SettingsPanel/Box/Controls
frames 1
press @Defaults
frames 1
expect-text @FireKey/Label Space
expect-text @ReloadKey/Label R
expect-text @HoldbreathPad/Label LB
expect-store keyFire1 32
expect-store padHoldBreath 9
expect-store mouseSensitivity 250
)"));
    EXPECT_EQ(qs::inputBindings().actionOfKey(' '), "Fire1");
    EXPECT_EQ(qs::inputBindings().actionOfPad(9), "HoldBreath");
    qs::inputBindings() = {};
}

TEST_F(MenusTest, TheHelpListsTheControlsOfTheDevicesPresent) {
    qs::inputBindings() = {};
    run("load termandcondition\nframes 1\n"
        "load MyScene\nframes 2\npress Canvas/Briefing/OK\nframes 2\n"
        "press Canvas/HelpButton\nframes 1\n");
    qs::GameObject* list = rt->findByPath("Canvas/Objective/Controls");
    ASSERT_NE(list, nullptr);
    auto text = [&] { return list->getComponent<qs::Text>()->text; };
    EXPECT_NE(text().find("Keys: Fire Space, Zoom Z, Hold breath Left Shift"), std::string::npos) << text();
    EXPECT_EQ(text().find("Gamepad"), std::string::npos) << "no gamepad is plugged in";
    // A pad plugged in while the help shows joins the list, under the buttons as bound.
    qs::gameInput().gamepads = 1;
    qs::inputBindings().bindings[0].pad = 0;
    qs::inputBindings().bindings[6].pad = 1;
    run("frames 1\n");
    EXPECT_NE(text().find("Gamepad: right stick to aim"), std::string::npos) << text();
    EXPECT_NE(text().find("Fire A,"), std::string::npos) << text();
    qs::gameInput().gamepads = 0;
    run("frames 1\n");
    EXPECT_EQ(text().find("Gamepad"), std::string::npos) << "the pad was pulled out";
    qs::inputBindings() = {};
}

TEST_F(MenusTest, TheMissionsPausePanelOpensTheSettings) {
    run("load termandcondition\nframes 1\n"
        "load MyScene\nframes 2\npress Canvas/Briefing/OK\nframes 2\n"
        "press Canvas/PauseButton\nframes 1\n"
        "expect-visible Canvas/Pause true\n"
        "press Canvas/Pause/Settings\nframes 1\n"
        "expect-visible Canvas/SettingsPanel true\n"
        // The settings are on top: the pause panel beneath them takes no press.
        "clear-log\n"
        "press Canvas/Pause/MainMenu\nframes 2\n"
        "expect-log press: 'Canvas/Pause/MainMenu' is behind a dialog; nothing happens\n"
        "expect-scene MyScene\n"
        "press Canvas/SettingsPanel/Box/InvertY\n"
        "press Canvas/SettingsPanel/Box/Close\nframes 1\n"
        "expect-visible Canvas/SettingsPanel false\n"
        "expect-visible Canvas/Pause true\n"
        "expect-store invertY 1\n");
    EXPECT_TRUE(qs::inputSettings().invertY);
}

TEST_F(MenusTest, TheMissionsHelpStopsItLikeThePauseAndTakesThePresses) {
    run("load termandcondition\nframes 1\n"
        "load MyScene\nframes 2\npress Canvas/Briefing/OK\nframes 2\n"
        "expect-time-scale 1\n"
        "press Canvas/HelpButton\nframes 1\n"
        "expect-visible Canvas/Objective true\n"
        "expect-time-scale 0\n"
        "expect Mission GamePlay IsPause true\n"
        // Behind the help panel the pause button is out of reach.
        "press Canvas/PauseButton\nframes 1\n"
        "expect-visible Canvas/Pause false\n"
        "press Canvas/Objective/Close\nframes 1\n"
        "expect-visible Canvas/Objective false\n"
        "expect-time-scale 1\n"
        "expect Mission GamePlay IsPause false\n"
        // Help over a paused mission leaves it paused when it closes.
        "press Canvas/PauseButton\nframes 1\n"
        "call Mission GamePlay helpshow\nframes 1\n"
        "call Mission GamePlay helpOff\nframes 1\n"
        "expect-time-scale 0\n"
        "expect-visible Canvas/Pause true\n"
        "press Canvas/Pause/Resume\nframes 1\n"
        "expect-time-scale 1\n");
}

TEST_F(MenusTest, ButtonsBoundWithTheirOwnArgumentKeepIt) {
    qs::GameObject* a = rt->createObject("A");
    qs::GameObject* b = rt->createObject("B");
    auto* first = a->addComponent<qs::Button>();
    auto* second = b->addComponent<qs::Button>();
    std::vector<std::string> calls;
    first->onClick.addListener(*a, [&] { calls.push_back("earlier"); });
    ButtonExtention::AddEventListener<std::string>(*first, "first",
                                                   [&](std::string t) { calls.push_back(t); });
    ButtonExtention::AddEventListener<std::string>(*second, "second",
                                                   [&](std::string t) { calls.push_back(t); });
    first->click();
    second->click();
    first->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"earlier", "first", "second", "earlier", "first"}));
}

} // namespace
