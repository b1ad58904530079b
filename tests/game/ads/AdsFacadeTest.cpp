// The ads facades (every operation accepted, nothing happens), their singleton rule, and the ads switch.

#include "AdsFixture.h"

#include <algorithm>

using namespace adstest;

namespace {

// Loads scenes that each build the same advertising objects, so going from "first" to "second"
// creates duplicates and shows which copy stays. The facades keep their first instance, while the
// newest Datamanager becomes the current one and sets the stored switch to 0. A test that needs
// ads on must therefore set the switch after loading its scene.
class AdsFacade : public AdsFixture {};

TEST_F(AdsFacade, SecondFacadeRemovesItsOwnObjectAndTheFirstSurvives) {
    ASSERT_TRUE(runtime.loadSceneNow("first"));
    AdsController* controller = AdsController::Instance();
    AdmobScript* script = AdmobScript::Instance();
    ASSERT_TRUE(controller && script);
    ASSERT_TRUE(runtime.loadSceneNow("second"));
    // The surplus facades need a frame to disappear before the live ones are counted.
    frames(1);
    EXPECT_EQ(AdsController::Instance(), controller);
    EXPECT_EQ(AdmobScript::Instance(), script);
    EXPECT_EQ(runtime.findObjectsOfType<AdsController>(), std::vector<AdsController*>{controller});
    EXPECT_EQ(runtime.findObjectsOfType<AdmobScript>(), std::vector<AdmobScript*>{script});

    // This scene creates no facade, so an instance found afterwards can only have been carried
    // over.
    ASSERT_TRUE(runtime.loadSceneNow("empty"));
    frames(1);
    EXPECT_EQ(AdsController::Instance(), controller) << "the facade lives to the end of the run";
}

TEST_F(AdsFacade, RemovedFacadeLetsTheNextOneTakeOver) {
    ASSERT_TRUE(runtime.loadSceneNow("first"));
    runtime.destroy(&AdsController::Instance()->gameObject());
    frames(1);
    EXPECT_EQ(AdsController::Instance(), nullptr);
    ASSERT_TRUE(runtime.loadSceneNow("second"));
    // Checked before and after a frame: the new facade takes the place during the load, and is not
    // then removed as a duplicate.
    ASSERT_NE(AdsController::Instance(), nullptr);
    frames(1);
    EXPECT_NE(AdsController::Instance(), nullptr);
}

TEST_F(AdsFacade, EveryOperationIsAcceptedAndChangesNothing) {
    // Both networks are set to have an ad every time, so a facade that did ask for one could not
    // pass merely because none was available.
    qs::kit::MobileAds::setFill(qs::kit::AdFill::always());
    qs::kit::VideoAdNetwork::get().setFill(qs::kit::AdFill::always());
    ASSERT_TRUE(runtime.loadSceneNow("first"));
    frames(1);
    Datamanager::isads(1);
    // Half a second of frames lets the managers react to the switch first, so their own loads and
    // starts are part of the counts taken next.
    frames(5);
    std::uint64_t loads = qs::kit::MobileAds::loadCount();
    int inits = qs::kit::VideoAdNetwork::get().initializeCalls();

    qs::LogCapture log;
    auto callAll = [](qs::Component* c, std::initializer_list<const char*> ops) {
        const qs::TypeInfo& type = c->typeInfo();
        for (const char* op : ops) {
            std::string error;
            // Operations are called by registered name with no argument, so a missing or renamed
            // one fails here with its name in the message.
            EXPECT_TRUE(type.call(type.self(c), op, nullptr, error)) << op << ": " << error;
        }
    };
    callAll(AdsController::Instance(),
            {"displayads", "ShowBannerTC", "ShowBannerTL", "ShowBannerTR", "ShowBannerBC", "ShowBannerBL",
             "ShowBannerBR", "ShowIntertestial", "ShowRewadedAd", "ShowUnityAds", "ShowUnityRewadedAd",
             "ShowChartBoost", "HideAdmob", "InitAds", "InitUnityAds"});
    callAll(AdmobScript::Instance(),
            {"AdmobINIT", "AdmobBannerTopCenter", "AdmobBannerTopLeft", "AdmobBannerTopRight",
             "AdmobBannerBottomCenter", "AdmobBannerBottomLeft", "AdmobBannerBottomRight", "Hidebanner",
             "ShowIntertitial", "ShowRewadedAd", "AdmobInitEvents"});
    callAll(AdmobvideoReward::Instance.get(), {"ShowRewardAdd"});
    EXPECT_FALSE(AdmobScript::Instance()->IsRewardedAdAvailable());
    // More frames give any delayed effect of the calls time to show before the counts are
    // compared.
    frames(5);

    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(qs::kit::lastShownAd(), "none");
    EXPECT_EQ(qs::kit::MobileAds::loadCount(), loads);
    EXPECT_EQ(qs::kit::VideoAdNetwork::get().initializeCalls(), inits);
    EXPECT_EQ(Datamanager::isads(), 1);
}

TEST_F(AdsFacade, SwitchReadsTheSettingsStore) {
    struct Case {
        std::optional<int> stored; // nothing: the key is absent
        int reads;
        bool on;
    };
    // Only exactly 1 means on: 2 and -1 are read back unchanged but count as off, and an absent
    // key reads as 0.
    const Case cases[] = {
        {std::nullopt, 0, false}, {0, 0, false}, {1, 1, true}, {2, 2, false}, {-1, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        // Deleting first makes the absent case truly absent, whatever an earlier case or test
        // stored.
        store().deleteKey(Datamanager::kKey);
        if (c.stored) store().setInt(Datamanager::kKey, *c.stored);
        EXPECT_EQ(Datamanager::isads(), c.reads);
        EXPECT_EQ(Datamanager::adsOn(), c.on);
    }

    // A write is stored at once: a fresh store on the same file reads it.
    Datamanager::isads(1);
    // The key is spelled out here rather than taken from kKey, so renaming it, which would orphan
    // values already saved, fails the test.
    EXPECT_EQ(qs::SettingsStore(store().path()).getInt("isads"), 1);
}

TEST_F(AdsFacade, EveryNewDatamanagerTurnsAdsOff) {
    Datamanager::isads(1);
    ASSERT_TRUE(runtime.loadSceneNow("first"));
    // No frame has run yet, so the reset happens during the load itself.
    EXPECT_EQ(Datamanager::isads(), 0);
    Datamanager* first = Datamanager::Instance.get();
    ASSERT_TRUE(first);
    // Turned on again so that the next 0 can only come from the second Datamanager.
    Datamanager::isads(1);
    ASSERT_TRUE(runtime.loadSceneNow("second"));
    EXPECT_EQ(Datamanager::isads(), 0);
    EXPECT_NE(Datamanager::Instance.get(), first) << "the last one created is the instance";
    EXPECT_TRUE(Datamanager::Instance);
}

} // namespace
