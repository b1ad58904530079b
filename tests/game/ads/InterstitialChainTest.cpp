// The interstitial chain behind ShowAd (AdMob interstitial, else the video network's interstitial, else its
// rewarded video), the managers' start-up routines and their log lines.

#include "AdsFixture.h"

#include <optional>
#include <vector>

using namespace adstest;
using qs::kit::AdFill;

namespace {

// Drives ShowAd and the managers' start-up with chosen fill results, switch values and network
// states, then checks which ad appears, what is logged and how many AdMob loads were started. The
// usual order is to set the fills, load a scene, run a frame, turn the switch on and let the
// managers load. The ad networks' state and the load counter are static, so they are shared by any
// runtime in the process, and a test that starts its own runtime has to reset them itself.
class InterstitialChain : public AdsFixture {
protected:
    /// Loads the first scene, turns the switch on as the configuration client does, and lets the managers
    /// load and initialise.
    void startWithAdsOn() {
        ASSERT_TRUE(runtime.loadSceneNow("first"));
        // This frame has to come before the switch is set. A scene's Datamanager turns the switch
        // off when it starts, so a value set earlier would be lost.
        frames(1);
        Datamanager::isads(1);
        frames(30);
    }
    std::uint64_t loads() const { return qs::kit::MobileAds::loadCount(); }
};

TEST_F(InterstitialChain, ShowAdWalksTheChain) {
    struct Case {
        const char* name;
        bool switchOn;
        bool online;
        AdFill admob;
        AdFill interstitialPlacement;
        AdFill rewardedPlacement;
        std::string shown; // the ad put on screen, or "none"
        std::vector<std::string> lines;
        // True where ShowAd passes the switch and network checks but finds no loaded AdMob ad. It
        // then starts one new request, even if a video ad was shown instead.
        bool requestsAgain;
    };
    const std::string intNotReady = "Interstitial ad not ready at the moment! Please try again later!";
    const std::string rewNotReady = "Rewarded video is not ready at the moment! Please try again later!";
    // When nothing is ready the rewarded message comes before the interstitial one, because the
    // rewarded fallback is tried before the interstitial message is written. That message also
    // appears when the rewarded video does show. The last case uses loads that are still pending
    // instead of failed, and expects the same result.
    const Case cases[] = {
        {"switch off", false, true, AdFill::always(), AdFill::always(), AdFill::always(), "none", {}, false},
        {"switch on, offline",
         true,
         false,
         AdFill::always(),
         AdFill::always(),
         AdFill::always(),
         "none",
         {},
         false},
        {"nothing loaded",
         true,
         true,
         AdFill::never(),
         AdFill::never(),
         AdFill::never(),
         "none",
         {rewNotReady, intNotReady},
         true},
        {"AdMob loaded",
         true,
         true,
         AdFill::always(),
         AdFill::always(),
         AdFill::always(),
         "AdMob:int-unit",
         {"AdShow", "HandleAdOpened event received"},
         false},
        {"video interstitial ready",
         true,
         true,
         AdFill::never(),
         AdFill::always(),
         AdFill::always(),
         "video:Interstitial_Android",
         {"Unity Int Show"},
         true},
        {"only the rewarded placement ready",
         true,
         true,
         AdFill::never(),
         AdFill::never(),
         AdFill::always(),
         "video:Rewarded_Android",
         {intNotReady},
         true},
        {"nothing ready",
         true,
         true,
         AdFill::after(100),
         AdFill::after(100),
         AdFill::after(100),
         "none",
         {rewNotReady, intNotReady},
         true},
    };
    // Log lines outside this list are ignored. The two load messages are in it although no case
    // expects them, so a load that finishes inside ShowAd itself would fail the comparison.
    const std::vector<std::string> chainLines = {
        "AdShow",        "HandleAdOpened event received", "Unity Int Show", intNotReady, rewNotReady,
        "faild to Load", "HandleAdLoaded event received"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qs::Runtime rt; // a fresh run for each case
        // A new Runtime does not clear the static ad state. The reset must come before the fills
        // are set, or it could wipe them.
        qs::kit::resetAdStandIns();
        qs::kit::MobileAds::setFill(c.admob);
        qs::kit::VideoAdNetwork::get().setFill("Interstitial_Android", c.interstitialPlacement);
        qs::kit::VideoAdNetwork::get().setFill("Rewarded_Android", c.rewardedPlacement);
        rt.defineScene("first", [](qs::Runtime& r) {
            buildAdsObjects(r);
            return true;
        });
        ASSERT_TRUE(rt.loadSceneNow("first"));
        // As in startWithAdsOn, the Datamanager has to start before the switch is turned on.
        rt.step(0.1f);
        if (c.switchOn) Datamanager::isads(1);
        for (int i = 0; i < 30; ++i)
            rt.step(0.1f);
        // The network drops only after start-up, so in the offline case the ads have had time to
        // load and the result depends on ShowAd's own check.
        setOnline(c.online);
        std::uint64_t loadsBefore = loads();

        // Capturing starts here so that start-up messages do not mix with those of ShowAd.
        qs::LogCapture log;
        ASSERT_TRUE(AdmobManagerInt::Instance());
        AdmobManagerInt::Instance()->ShowAd();

        EXPECT_EQ(qs::kit::adOnScreen(), c.shown);
        EXPECT_EQ(qs::kit::lastShownAd(), c.shown);
        std::vector<std::string> found;
        for (const qs::LogLine& line : log.lines())
            if (std::find(chainLines.begin(), chainLines.end(), line.text) != chainLines.end())
                found.push_back(line.text);
        EXPECT_EQ(found, c.lines);
        EXPECT_EQ(loads() - loadsBefore, c.requestsAgain ? 1u : 0u);
        // The network state does not belong to rt, so it is put back before the next case goes
        // through its start-up.
        setOnline(true);
    }
}

TEST_F(InterstitialChain, ShownAdMobInterstitialIsNotReplacedWhenItCloses) {
    // With the video placements never filled, the ShowAd call in the middle has nothing to fall
    // back on, and the shown ads counted at the end are AdMob ones.
    qs::kit::MobileAds::setFill(AdFill::always());
    qs::kit::VideoAdNetwork::get().setFill(AdFill::never());
    qs::kit::AdDisplay::get().setAutoCloseSeconds(1);
    startWithAdsOn();
    ASSERT_EQ(loads(), 1u);
    qs::LogCapture log;
    AdmobManagerInt::Instance()->ShowAd();
    // These frames have to last beyond the one-second automatic close set above, or the close
    // message would not be there yet.
    frames(15);
    EXPECT_TRUE(log.contains("HandleAdClosed event received"));
    EXPECT_EQ(loads(), 1u) << "closing requests nothing";

    // The next ShowAd finds the used one not loaded: fallback, then a fresh request.
    AdmobManagerInt::Instance()->ShowAd();
    EXPECT_TRUE(log.contains("Interstitial ad not ready at the moment! Please try again later!"));
    EXPECT_EQ(loads(), 2u);
    frames(1);
    EXPECT_EQ(log.count("HandleAdLoaded event received"), 1u);
    AdmobManagerInt::Instance()->ShowAd();
    // ShowAd was called three times but logs AdShow twice: the second call found the used ad and
    // fell through.
    EXPECT_EQ(log.count("AdShow"), 2u) << "the first ad closed; the fresh one is loaded and shown";
    EXPECT_EQ(qs::kit::AdDisplay::get().shownAds().size(), 2u);
}

TEST_F(InterstitialChain, FailedLoadIsLoggedAndNotRetried) {
    qs::kit::MobileAds::setFill(AdFill::never());
    // The load fails during start-up, so the capture has to begin before it.
    qs::LogCapture log;
    startWithAdsOn();
    EXPECT_EQ(log.count("faild to Load"), 1u);
    frames(100);
    EXPECT_EQ(loads(), 1u);
    const auto& lines = log.lines();
    auto failed = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.text == "faild to Load"; });
    ASSERT_NE(failed, lines.end());
    EXPECT_EQ(failed->level, qs::LogLevel::Error);
}

TEST_F(InterstitialChain, StartUpWaitsForTheSwitch) {
    ASSERT_TRUE(runtime.loadSceneNow("first"));
    frames(50);
    EXPECT_EQ(loads(), 0u);
    EXPECT_EQ(qs::kit::VideoAdNetwork::get().initializeCalls(), 0);

    Datamanager::isads(2); // not 1: still off
    frames(50);
    EXPECT_EQ(loads(), 0u);
    EXPECT_EQ(qs::kit::VideoAdNetwork::get().initializeCalls(), 0);

    Datamanager::isads(1);
    // One frame is enough for the waiting routines to notice the switch and send their requests.
    frames(1);
    EXPECT_EQ(loads(), 1u);
    ASSERT_TRUE(AdmobManagerInt::Instance()->heldInterstitial());
    EXPECT_EQ(AdmobManagerInt::Instance()->heldInterstitial()->adUnitId(), "int-unit");
    // Both video managers initialise the network with the same id; the second call changes nothing.
    EXPECT_EQ(qs::kit::VideoAdNetwork::get().initializeCalls(), 2);
    EXPECT_TRUE(qs::kit::VideoAdNetwork::get().isInitialized());
    EXPECT_EQ(qs::kit::VideoAdNetwork::get().gameId(), "1234567");
    EXPECT_FALSE(qs::kit::VideoAdNetwork::get().testMode());

    // Turning the switch off and on again must not restart routines that have already finished.
    Datamanager::isads(0);
    Datamanager::isads(1);
    frames(20);
    EXPECT_EQ(loads(), 1u) << "each routine runs once";
}

TEST_F(InterstitialChain, TestModeGoesToTheVideoNetwork) {
    runtime.defineScene("test-mode", [](qs::Runtime& rt) {
        // The second argument puts the video managers in test mode; without it the network is
        // initialised with test mode off, as StartUpWaitsForTheSwitch checks.
        buildAdsObjects(rt, true);
        return true;
    });
    ASSERT_TRUE(runtime.loadSceneNow("test-mode"));
    frames(1);
    Datamanager::isads(1);
    frames(1);
    EXPECT_TRUE(qs::kit::VideoAdNetwork::get().testMode());
}

TEST_F(InterstitialChain, StartUpEndingOfflineLoadsNothingForTheRun) {
    qs::kit::MobileAds::setFill(AdFill::always());
    qs::kit::VideoAdNetwork::get().setFill(AdFill::always());
    // The network is off when the routines see the switch, so they end without loading. Restoring
    // it later does not wake them, which the 50 idle frames confirm.
    setOnline(false);
    ASSERT_TRUE(runtime.loadSceneNow("first"));
    frames(1);
    Datamanager::isads(1);
    frames(5);
    setOnline(true);
    frames(50);
    EXPECT_EQ(loads(), 0u);
    EXPECT_EQ(qs::kit::VideoAdNetwork::get().initializeCalls(), 0);

    // The first ShowAd with network falls through the chain and starts the first AdMob request; the video
    // network stays uninitialised, so neither placement is ready.
    qs::LogCapture log;
    AdmobManagerInt::Instance()->ShowAd();
    EXPECT_TRUE(log.contains("Rewarded video is not ready at the moment! Please try again later!"));
    EXPECT_TRUE(log.contains("Interstitial ad not ready at the moment! Please try again later!"));
    EXPECT_EQ(loads(), 1u);
    frames(1);
    AdmobManagerInt::Instance()->ShowAd();
    EXPECT_EQ(qs::kit::lastShownAd(), "AdMob:int-unit");
    // Falling through the chain asks the video network for an ad but does not initialise it, so
    // for this run only AdMob recovers.
    EXPECT_FALSE(qs::kit::VideoAdNetwork::get().isInitialized());
}

TEST_F(InterstitialChain, RewardedVideoShowsOnlyWithSwitchAndNetwork) {
    qs::kit::VideoAdNetwork::get().setFill(AdFill::always());
    startWithAdsOn();
    struct Case {
        bool switchOn;
        bool online;
        bool ready;
        std::string shown;
        bool logsNotReady;
    };
    const Case cases[] = {
        {false, true, true, "none", false},
        {true, false, true, "none", false},
        {true, true, false, "none", true},
        {true, true, true, "video:Rewarded_Android", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.switchOn) + std::to_string(c.online) + std::to_string(c.ready));
        // Closing and clearing make lastShownAd read "none" at the start of the case, so an ad
        // left from an earlier one cannot satisfy the check.
        qs::kit::AdDisplay::get().close();
        qs::kit::AdDisplay::get().clearShownAds();
        // The network is already initialised here, so readiness follows the fill set now and no
        // new start-up is needed.
        qs::kit::VideoAdNetwork::get().setFill("Rewarded_Android",
                                               c.ready ? AdFill::always() : AdFill::never());
        Datamanager::isads(c.switchOn ? 1 : 0);
        setOnline(c.online);
        qs::LogCapture log;
        UnityVideoAds::Instance()->ShowRewardedVideo();
        EXPECT_EQ(qs::kit::lastShownAd(), c.shown);
        // The exact count also rules out unexpected messages. A call stopped by the switch or the
        // network logs nothing, while a shown ad and a not-ready one log a single line each.
        EXPECT_EQ(log.lines().size(), (c.logsNotReady ? 1u : 0u) + (c.shown != "none" ? 1u : 0u));
        EXPECT_EQ(log.contains("Rewarded video is not ready at the moment! Please try again later!"),
                  c.logsNotReady);
        setOnline(true);
    }
}

TEST_F(InterstitialChain, ManagersOutliveTheirSceneAndDuplicatesRemoveThemselves) {
    startWithAdsOn();
    AdmobManagerInt* admob = AdmobManagerInt::Instance();
    UnityIntAds* unityInt = UnityIntAds::Instance();
    UnityVideoAds* unityVideo = UnityVideoAds::Instance();
    ASSERT_TRUE(admob && unityInt && unityVideo);
    // A Ref is kept because it reads as empty once its object is destroyed, which a raw pointer
    // could not show.
    qs::Ref<AdmobvideoReward> firstReward = AdmobvideoReward::Instance;
    ASSERT_TRUE(firstReward);

    ASSERT_TRUE(runtime.loadSceneNow("second"));
    frames(1);
    EXPECT_EQ(AdmobManagerInt::Instance(), admob);
    EXPECT_EQ(UnityIntAds::Instance(), unityInt);
    EXPECT_EQ(UnityVideoAds::Instance(), unityVideo);
    // Comparing with a one-element list checks both that the duplicate is gone and that the
    // survivor is the first manager.
    EXPECT_EQ(runtime.findObjectsOfType<AdmobManagerInt>(), std::vector<AdmobManagerInt*>{admob});
    EXPECT_EQ(runtime.findObjectsOfType<UnityIntAds>().size(), 1u);
    EXPECT_EQ(runtime.findObjectsOfType<UnityVideoAds>().size(), 1u);
    // The rewarded-video holder does not survive; the new scene's one takes over.
    EXPECT_FALSE(firstReward);
    EXPECT_TRUE(AdmobvideoReward::Instance);

    ASSERT_TRUE(runtime.loadSceneNow("empty"));
    frames(1);
    EXPECT_FALSE(AdmobvideoReward::Instance) << "a removed holder reads as empty";
    EXPECT_FALSE(Datamanager::Instance);
    EXPECT_EQ(AdmobManagerInt::Instance(), admob);
    // The switch lives in the settings store: it still reads after its Datamanager is gone. (The second
    // scene's Datamanager turned it off again.)
    EXPECT_EQ(Datamanager::isads(), 0);
    Datamanager::isads(1);
    qs::kit::VideoAdNetwork::get().setFill(AdFill::always());
    AdmobManagerInt::Instance()->ShowAd();
    // Which ad appears depends on whether AdMob has one loaded, so the test asks only that the
    // surviving manager still shows something.
    EXPECT_NE(qs::kit::lastShownAd(), "none");
}

TEST_F(InterstitialChain, SecondManagerInOneSceneRemovesItsOwnObject) {
    runtime.defineScene("twice", [](qs::Runtime& rt) {
        buildAdsObjects(rt);
        // These are created after the regular set, so they are the duplicates. Their distinct
        // names let the test check that the whole object goes, not just the component.
        rt.createObject("AdmobManagerInt 2")->addComponent<AdmobManagerInt>();
        rt.createObject("UnityIntAds 2")->addComponent<UnityIntAds>();
        rt.createObject("UnityVideoAds 2")->addComponent<UnityVideoAds>();
        return true;
    });
    ASSERT_TRUE(runtime.loadSceneNow("twice"));
    frames(1);
    for (const char* name : {"AdmobManagerInt 2", "UnityIntAds 2", "UnityVideoAds 2"})
        EXPECT_EQ(runtime.find(name), nullptr) << name;
    EXPECT_EQ(AdmobManagerInt::Instance()->gameObject().name(), "AdmobManagerInt");
    Datamanager::isads(1);
    frames(2);
    // A duplicate whose start-up routine was still running would have raised this to 2.
    EXPECT_EQ(loads(), 1u) << "only the first manager requests";
}

} // namespace
