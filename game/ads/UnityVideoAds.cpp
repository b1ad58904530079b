/*
 * Keeps one manager alive across scene loads, holds back the video network's initialisation until
 * the ads switch reads 1, and shows a rewarded placement on request. Showing does not wait for
 * that start-up: it asks the ad gate and the placement's readiness itself, and ends without an ad
 * if either says no.
 */
#include "ads/UnityVideoAds.h"

#include "ads/AdGate.h"
#include "ads/Datamanager.h"
#include "ads/VideoAdNetwork.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "net/Reachability.h"
#include "online/ServerDataManager.h"

void UnityVideoAds::awake() {
    gameObject().runtime().dontDestroyOnLoad(&gameObject());
    if (_instance)
        gameObject().runtime().destroy(&gameObject());
    else
        _instance = this;
}

void UnityVideoAds::start() {
    startCoroutine(wait());
}

qs::Coroutine UnityVideoAds::wait() {
    co_await qs::waitUntil([] { return Datamanager::adsOn(); });
    ads::initializeVideoNetwork("UnityVideoAds", testMode);
}

void UnityVideoAds::ShowRewardedVideo() {
    if (!ads::adsAllowedNow()) return;
    std::string placement;
    // Read on every call, so an ID that changes during the run is used from the next show on.
    if (ServerDataManager* holder = ServerDataManager::Instance.get()) placement = holder->UnityVideoID;
    qs::kit::VideoAdNetwork& network = qs::kit::VideoAdNetwork::get();
    if (network.isReady(placement))
        network.show(placement, qs::kit::AdFormat::Rewarded);
    else
        qs::log::info("Rewarded video is not ready at the moment! Please try again later!");
}

void UnityVideoAds::describe(qs::TypeBuilder<UnityVideoAds>& t) {
    t.field("testMode", &UnityVideoAds::testMode)
        .operation("ShowRewardedVideo", &UnityVideoAds::ShowRewardedVideo);
}
