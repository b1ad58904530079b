#pragma once
// A first scene with the long-lived advertising objects, the ads switch, the network and the ad SDK
// stand-ins under the test's control, and a settings store in a fresh temporary folder.

#include "ads/AdDisplay.h"
#include "ads/AdStandIns.h"
#include "ads/AdmobManagerInt.h"
#include "ads/AdmobScript.h"
#include "ads/AdmobvideoReward.h"
#include "ads/AdsController.h"
#include "ads/AdsTypes.h"
#include "ads/Datamanager.h"
#include "ads/InterstitialAd.h"
#include "ads/UnityIntAds.h"
#include "ads/UnityVideoAds.h"
#include "ads/VideoAdNetwork.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "net/Reachability.h"
#include "online/OnlineTypes.h"
#include "online/ServerDataManager.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace adstest {

inline void setOnline(bool online) {
    qs::net::setReachabilityOverride(online ? qs::net::Reachability::LocalNetwork
                                            : qs::net::Reachability::NotReachable);
}

/// The long-lived objects as the first scene makes them: the facades, the switch, the managers and a holder
/// of the ad identifiers.
inline void buildAdsObjects(qs::Runtime& runtime, bool testMode = false) {
    qs::GameObject* ads = runtime.createObject("Ads");
    ads->addComponent<AdsController>();
    ads->addComponent<AdmobScript>();
    // The switch and the rewarded-video holder do not survive their scene: they sit on objects of their own.
    runtime.createObject("Datamanager")->addComponent<Datamanager>();
    runtime.createObject("AdmobvideoReward")->addComponent<AdmobvideoReward>();
    qs::GameObject* admob = runtime.createObject("AdmobManagerInt");
    admob->addComponent<AdmobManagerInt>();
    qs::GameObject* unityInt = runtime.createObject("UnityIntAds");
    unityInt->addComponent<UnityIntAds>()->testMode = testMode;
    qs::GameObject* unityVideo = runtime.createObject("UnityVideoAds");
    unityVideo->addComponent<UnityVideoAds>()->testMode = testMode;
    qs::GameObject* data = runtime.createObject("ServerDataManager");
    auto* holder = data->addComponent<ServerDataManager>();
    holder->AdmobIntId = "int-unit";
    holder->UnityAppID = "1234567";
    holder->UnityIntID = "Interstitial_Android";
    holder->UnityVideoID = "Rewarded_Android";
}

class AdsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qs::log::setQuiet(true);
        folder = std::filesystem::temp_directory_path() /
                 ("qs-ads-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        qs::folders::setPersistentDataPath(folder.string());
        // These tests are about ads: the installation counts as reported already.
        store().setInt(ServerDataManager::kFirstTimeKey, 1);
        registerAdsTypes();
        registerOnlineTypes();
        qs::kit::resetAdStandIns();
        ServerDataManager::Instance.reset();
        setOnline(true);
        runtime.defineScene("first", [](qs::Runtime& rt) {
            buildAdsObjects(rt);
            return true;
        });
        runtime.defineScene("second", [](qs::Runtime& rt) {
            buildAdsObjects(rt);
            return true;
        });
        runtime.defineScene("empty", [](qs::Runtime&) { return true; });
    }
    void TearDown() override {
        qs::net::clearReachabilityOverride();
        qs::kit::resetAdStandIns();
        std::filesystem::remove_all(folder);
    }

    static qs::SettingsStore& store() { return qs::SettingsStore::global(); }
    /// Runs frames of 0.1 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime.step(0.1f);
    }

    std::filesystem::path folder;
    qs::Runtime runtime;
};

} // namespace adstest
