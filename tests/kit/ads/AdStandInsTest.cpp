// The ad SDK stand-ins: fill settings, load and show events in the SDKs' order, the shared ad display.

#include "ads/AdStandIns.h"
#include "ads/AdDisplay.h"
#include "ads/InterstitialAd.h"
#include "ads/VideoAdNetwork.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "net/Reachability.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace qs;
using namespace qs::kit;

namespace {

class AdStandIns : public ::testing::Test {
protected:
    void SetUp() override {
        log::setQuiet(true);
        resetAdStandIns();
        setOnline(true);
    }
    void TearDown() override {
        net::clearReachabilityOverride();
        resetAdStandIns();
    }
    void setOnline(bool on) {
        net::setReachabilityOverride(on ? net::Reachability::LocalNetwork : net::Reachability::NotReachable);
    }
    /// Runs frames of 0.1 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime.step(0.1f);
    }
    /// An interstitial whose events go into `events`.
    std::unique_ptr<InterstitialAd> watched(std::string unit = "unit-1") {
        // The handlers hold a pointer to the fixture, so the ad must not outlive it; the tests
        // keep it in a local variable.
        auto ad = std::make_unique<InterstitialAd>(std::move(unit));
        ad->onAdLoaded() += [this] { events.push_back("loaded"); };
        ad->onAdFailedToLoad() += [this](const std::string& why) { events.push_back("failed: " + why); };
        ad->onAdOpening() += [this] { events.push_back("opening"); };
        ad->onAdClosed() += [this] { events.push_back("closed"); };
        return ad;
    }

    Runtime runtime;
    std::vector<std::string> events;
};

TEST(AdFill, ReadsAlwaysNeverAndSeconds) {
    struct Case {
        const char* text;
        std::optional<AdFill> expected;
    };
    // Spaces around a number are accepted. A unit after it, a capital letter, a negative or
    // non-finite value and a number as large as 1e9 are refused.
    const Case cases[] = {
        {"always", AdFill::always()}, {"never", AdFill::never()}, {"2.5", AdFill::after(2.5)},
        {" 0 ", AdFill::after(0)},    {"", std::nullopt},         {"sometimes", std::nullopt},
        {"-1", std::nullopt},         {"3s", std::nullopt},       {"nan", std::nullopt},
        {"inf", std::nullopt},        {"1e9", std::nullopt},      {"Always", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AdFill::parse(c.text), c.expected) << c.text;
        // A refused text has no fill to write, so only accepted ones are checked for reading back
        // from their own text.
        if (c.expected) {
            EXPECT_EQ(AdFill::parse(c.expected->text()), c.expected) << c.text;
        }
    }
}

TEST_F(AdStandIns, InterstitialLoadsAsItsFillSays) {
    struct Case {
        AdFill fill;
        bool online;
        bool dropsDuringLoad;
        int framesBefore; // frames at which nothing has been reported yet
        std::string outcome;
    };
    // At 0.1 s a frame, a fill of 2 s is still open after 19 frames (1.9 s). The two frames that
    // follow reach 2.1 s, which leaves one frame of room for rounding.
    const Case cases[] = {
        {AdFill::always(), true, false, 0, "loaded"},
        {AdFill::after(2), true, false, 19, "loaded"},
        {AdFill::never(), true, false, 0, "failed: no fill"},
        {AdFill::always(), false, false, 0, "failed: no network"},
        {AdFill::after(2), true, true, 19, "failed: no network"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome + " " + c.fill.text());
        resetAdStandIns();
        events.clear();
        MobileAds::setFill(c.fill);
        setOnline(c.online);
        auto ad = watched();
        ad->loadAd(AdRequest::Builder().build());
        EXPECT_TRUE(events.empty()) << "a load reports on a later frame";
        frames(c.framesBefore);
        EXPECT_TRUE(events.empty());
        // The network goes away after 1.9 s of a 2 s load that started online, so the expected
        // failure shows that reachability counts when the load ends, not only when it starts.
        if (c.dropsDuringLoad) setOnline(false);
        frames(2);
        EXPECT_EQ(events, std::vector<std::string>{c.outcome});
        EXPECT_EQ(ad->isLoaded(), c.outcome == "loaded");
        frames(30);
        EXPECT_EQ(events.size(), 1u) << "each load reports once";
        setOnline(true);
    }
}

TEST_F(AdStandIns, ShownInterstitialOpensClosesAndIsUsedUp) {
    MobileAds::setFill(AdFill::always());
    // One second is ten frames: the ad is still up after nine and gone after eleven.
    AdDisplay::get().setAutoCloseSeconds(1);
    auto ad = watched("unit-7");
    ad->loadAd(AdRequest::Builder().build());
    frames(1);
    ASSERT_TRUE(ad->isLoaded());

    // The game may freeze time right after asking for the ad: the display runs on unscaled time.
    runtime.setTimeScale(0);
    ad->show();
    // No frame has run since show(), so the opening event is raised inside that call, unlike the
    // load events, which wait for a later frame.
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening"}));
    EXPECT_EQ(adOnScreen(), "AdMob:unit-7");
    EXPECT_FALSE(ad->isLoaded()) << "an interstitial shows once";
    frames(9);
    EXPECT_EQ(adOnScreen(), "AdMob:unit-7");
    frames(2);
    EXPECT_EQ(adOnScreen(), "none");
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "closed"}));
    EXPECT_EQ(lastShownAd(), "AdMob:unit-7");

    // The refused show adds neither an event nor an entry to the list of shown ads.
    ad->show(); // used up: nothing happens
    frames(1);
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(AdDisplay::get().shownAds().size(), 1u);

    ad->loadAd(AdRequest::Builder().build());
    frames(1);
    EXPECT_TRUE(ad->isLoaded()) << "loading again makes it showable again";
}

TEST_F(AdStandIns, CloseButtonClosesAndOnlyOneAdIsUpAtATime) {
    // A negative time turns auto-close off; the 100 frames below are ten seconds in which the ad
    // must stay up.
    AdDisplay::get().setAutoCloseSeconds(-1);
    MobileAds::setFill(AdFill::always());
    VideoAdNetwork::get().setFill(AdFill::always());
    VideoAdNetwork::get().initialize("1234567", false);
    auto ad = watched();
    ad->loadAd(AdRequest::Builder().build());
    frames(1);
    ad->show();
    frames(100);
    EXPECT_TRUE(AdDisplay::get().adOnScreen()) << "without auto-close the ad waits for its close button";

    VideoAdNetwork::get().show("Rewarded_Android");
    EXPECT_EQ(adOnScreen(), "AdMob:unit-1") << "a second ad does not cover the first";
    // The refused video was not used up: its placement is still ready and can be shown once the
    // screen is free.
    EXPECT_TRUE(VideoAdNetwork::get().isReady("Rewarded_Android"));

    AdDisplay::get().close();
    EXPECT_EQ(adOnScreen(), "none");
    EXPECT_EQ(events.back(), "closed");
    AdDisplay::get().close(); // nothing on screen: nothing happens
    EXPECT_EQ(events.back(), "closed");
    // Only the interstitial is counted, since a show refused by the display leaves no entry.
    EXPECT_EQ(AdDisplay::get().shownAds().size(), 1u);
}

TEST_F(AdStandIns, DroppedInterstitialNeverReports) {
    MobileAds::setFill(AdFill::after(0.5));
    auto ad = watched();
    ad->loadAd(AdRequest::Builder().build());
    // The ad is destroyed while its load is pending. The ten frames that follow last 1 s, well
    // past the 0.5 s at which it would have reported.
    ad.reset();
    frames(10);
    EXPECT_TRUE(events.empty());

    // A handler may drop the very ad whose event it handles (a manager replacing its interstitial).
    MobileAds::setFill(AdFill::always());
    std::unique_ptr<InterstitialAd> held = watched();
    // This handler runs after the one from watched(), so "loaded" is already recorded. The
    // assignment destroys the ad while its event is being raised, so the code raising it must not
    // touch the ad afterwards. The replacement is neither watched nor loaded and adds no event.
    held->onAdLoaded() += [&] { held = std::make_unique<InterstitialAd>("unit-2"); };
    held->loadAd(AdRequest::Builder().build());
    frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"loaded"});
    EXPECT_EQ(held->adUnitId(), "unit-2");
}

TEST_F(AdStandIns, InterstitialWithoutAdUnitFailsToLoad) {
    MobileAds::setFill(AdFill::always());
    auto ad = watched("");
    ad->loadAd(AdRequest::Builder().build());
    frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"failed: no ad unit id"});
}

TEST_F(AdStandIns, VideoNetworkInitialisesOnceWithNetworkAndGameId) {
    VideoAdNetwork& net = VideoAdNetwork::get();
    setOnline(false);
    net.initialize("1234567", true);
    EXPECT_FALSE(net.isInitialized());
    setOnline(true);
    net.initialize("", false);
    EXPECT_FALSE(net.isInitialized());
    // The first call is refused for the network and the second for its game id. The third is
    // accepted, and the fourth cannot change its id or test mode. All four are counted.
    net.initialize("1234567", true);
    net.initialize("7654321", false);
    EXPECT_TRUE(net.isInitialized());
    EXPECT_EQ(net.gameId(), "1234567");
    EXPECT_TRUE(net.testMode());
    EXPECT_EQ(net.initializeCalls(), 4);
}

TEST_F(AdStandIns, VideoPlacementsAreReadyAsTheirFillSays) {
    VideoAdNetwork& net = VideoAdNetwork::get();
    net.setFill(AdFill::after(1));
    // A fill set for one placement overrides the general one, which still applies to names never
    // configured, such as Other.
    net.setFill("Interstitial_Android", AdFill::never());
    EXPECT_FALSE(net.isReady("Rewarded_Android")) << "nothing is ready before the initialisation";
    net.initialize("1234567", false);
    // The 1 s fill runs from the initialisation: 0.9 s is too early, and 1.1 s is enough.
    frames(9);
    EXPECT_FALSE(net.isReady("Rewarded_Android"));
    frames(2);
    EXPECT_TRUE(net.isReady("Rewarded_Android"));
    EXPECT_TRUE(net.isReady("Other"));
    EXPECT_FALSE(net.isReady("Interstitial_Android"));
    EXPECT_FALSE(net.isReady(""));

    AdDisplay::get().setAutoCloseSeconds(0.5);
    net.show("Interstitial_Android");
    EXPECT_EQ(adOnScreen(), "none");
    net.show("Rewarded_Android");
    EXPECT_EQ(adOnScreen(), "video:Rewarded_Android");
    EXPECT_FALSE(net.isReady("Rewarded_Android")) << "a placement on screen is not ready";
    // The ad closes after 0.5 s, about five frames, and the next load starts only then. At the
    // sixth frame that load has barely begun; eleven more frames take it past its 1 s.
    frames(6);
    EXPECT_EQ(adOnScreen(), "none");
    EXPECT_FALSE(net.isReady("Rewarded_Android")) << "the next ad loads after the last one closed";
    frames(11);
    EXPECT_TRUE(net.isReady("Rewarded_Android"));
    EXPECT_EQ(lastShownAd(), "video:Rewarded_Android");
}

TEST_F(AdStandIns, FillByNameChecksItsArguments) {
    struct Case {
        const char* sdk;
        const char* fill;
        const char* placement;
        bool ok;
    };
    const Case cases[] = {
        {"admob", "never", "", true},
        {"video", "2", "", true},
        {"video", "always", "Rewarded_Android", true},
        {"admob", "always", "x", false},
        {"unity", "always", "", false},
        {"video", "soon", "", false},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(setAdFill(c.sdk, c.fill, c.placement, err), c.ok) << c.sdk << " " << c.fill;
        // A refused call must give a reason, and an accepted one must leave the text empty.
        EXPECT_EQ(err.empty(), c.ok) << err;
    }
    // The refused calls changed nothing: admob keeps "never" although a later call asked for
    // "always" with a placement.
    EXPECT_EQ(MobileAds::fill(), AdFill::never());
    // This placement has no fill of its own here, so it reports the network's general 2 seconds.
    EXPECT_EQ(VideoAdNetwork::get().fill("Interstitial_Android"), AdFill::after(2));
    EXPECT_EQ(VideoAdNetwork::get().fill("Rewarded_Android"), AdFill::always());
    EXPECT_EQ(lastShownAd(), "none");
}

} // namespace
