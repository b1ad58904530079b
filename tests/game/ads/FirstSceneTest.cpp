// The first scene's long-lived objects, loaded from data/scenes and driven by a scenario with the ad
// commands.

#include "AdsFixture.h"

#include "ads/AdsScenario.h"
#include "data/Prefabs.h"
#include "data/SceneRegistry.h"
#include "graphics/Graphics.h"
#include "menus/LevelSelection.h"
#include "scenario/Scenario.h"
#include "state/SingltonClass.h"
#include "state/StateTypes.h"
#include "ui/UiTypes.h"

using namespace adstest;

namespace {

// Runs scripts against the scenes in the data folder, on the runtime that the base fixture owns,
// so C++ checks and script lines see the same objects.
class FirstScene : public AdsFixture {
protected:
    // The base goes first because it sets the persistent folder and registers the ads and online
    // types. The registrations here must precede the first script, since that is what loads a
    // scene.
    void SetUp() override {
        AdsFixture::SetUp();
        registerStateTypes();
        qs::ui::registerTypes();
        qs::registerGraphicsTypes(); // the scene behind the menus
        registerMenusTypes();        // the first screen's own widgets sit beside the long-lived objects
        registerAdsScenarioCommands();
        qs::data::Prefabs::shared().setFolder(std::string(QS_SOURCE_DIR) + "/data/prefabs");
        qs::data::registerScenes(runtime, std::string(QS_SOURCE_DIR) + "/data/scenes");
        options.runtime = &runtime;
        options.echo = false;
        options.frameTime = 0.1f;
    }
    // Uses EXPECT, so a failed script marks the test and the lines after it still run.
    void run(const char* script) {
        qs::ScenarioResult r = qs::runScenario(script, options);
        EXPECT_TRUE(r.ok) << "line " << r.line << ": " << r.message;
    }
    qs::ScenarioOptions options;
};

TEST_F(FirstScene, CarriesTheLongLivedObjectsForEveryLaterScreen) {
    ASSERT_TRUE(runtime.hasScene("termandcondition"));
    run("load termandcondition\n"
        "frames 2\n"
        "expect UnityIntAds UnityIntAds testMode false\n"
        "expect ServerDataManager ServerDataManager UnityVideoID \"Rewarded_Android\"\n");
    ASSERT_TRUE(SingltonClass::Instance);
    EXPECT_EQ(Datamanager::isads(), 0) << "the first scene turns ads off";

    // Reads the `data` field through the type registry as JSON, which compares the whole progress
    // record without naming its parts. A missing field gives a default Json, which the is_object
    // check below rejects.
    auto progress = [] {
        const qs::TypeInfo& type = qs::TypeRegistry::global().of<SingltonClass>();
        void* self = nullptr;
        const qs::FieldInfo* data = type.findField("data", SingltonClass::Instance.get(), self);
        return data ? data->toJson(self, nullptr) : qs::Json();
    };
    const qs::Json before = progress();
    ASSERT_TRUE(before.is_object());

    // The configuration client allows ads; only the rewarded placement has an ad.
    run("ad-fill admob never\n"
        "ad-fill video never\n"
        "ad-fill video always Rewarded_Android\n");
    // The scene has just left the switch at 0. The value set here must outlast the Datamanager
    // object, which is gone after "load empty" while ShowAd still has to show an ad.
    Datamanager::isads(1);
    // ShowAd walks down the networks: AdMob has no fill, the interstitial logs that it is not
    // ready, and the rewarded placement is shown. The shown count runs on through the test: 1
    // here, still 1 after the next ShowAd, then 2.
    run("seconds 1\n"
        "load empty\n"
        "frames 2\n"
        "expect-no-object Datamanager\n"
        "expect-no-object ServerDataManager\n"
        "expect-object AdsController\n"
        "expect-object AdmobManagerInt\n"
        "call AdmobManagerInt AdmobManagerInt ShowAd\n"
        "expect-ad-shown video:Rewarded_Android\n"
        "expect-ad-on-screen video:Rewarded_Android\n"
        "expect-log Interstitial ad not ready at the moment! Please try again later!\n"
        "close-ad\n"
        "expect-ad-on-screen none\n"
        "expect-ads-shown 1\n");
    EXPECT_EQ(progress(), before) << "a watched rewarded video grants nothing";
    run(
        // The failed AdMob load is not retried: the next ShowAd falls through and requests a fresh one.
        "ad-fill admob always\n"
        "ad-fill video never Rewarded_Android\n"
        "call AdmobManagerInt AdmobManagerInt ShowAd\n"
        "expect-ads-shown 1\n"
        "frames 1\n"
        "expect-log HandleAdLoaded event received\n"
        "call AdmobManagerInt AdmobManagerInt ShowAd\n"
        "expect-ad-shown AdMob:ca-app-pub-3940256099942544/1033173712\n"
        "expect-log AdShow\n"
        "expect-ads-shown 2\n");
    EXPECT_TRUE(SingltonClass::Instance) << "the progress holder survives too";

    qs::ScenarioResult bad = qs::runScenario("ad-fill unity always\n", options);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.line, 1);
}

} // namespace
