/*
 * Brings up the video ad network and shows its interstitial, with the rewarded video as fallback.
 * Start launches a coroutine that waits for the ads switch and then calls initializeVideoNetwork,
 * which UnityVideoAds uses as well. Game id and placement come from the live ServerDataManager at
 * the moment of use.
 */
#include "ads/UnityIntAds.h"

#include "ads/AdGate.h"
#include "ads/Datamanager.h"
#include "ads/UnityVideoAds.h"
#include "ads/VideoAdNetwork.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "net/Reachability.h"
#include "online/ServerDataManager.h"

void UnityIntAds::awake() {
    // Marked persistent before the duplicate check, so a second manager is marked too and then
    // destroyed.
    gameObject().runtime().dontDestroyOnLoad(&gameObject());
    if (_instance)
        gameObject().runtime().destroy(&gameObject());
    else
        _instance = this;
}

void UnityIntAds::start() {
    startCoroutine(wait());
}

qs::Coroutine UnityIntAds::wait() {
    co_await qs::waitUntil([] { return Datamanager::adsOn(); });
    ads::initializeVideoNetwork("UnityIntAds", testMode);
}

namespace ads {

// Both video managers call this after their own wait, so the network can receive initialize twice,
// each time with the caller's testMode; manager only labels the warning. Reachability is tested
// once per call, and offline it returns before touching the network.
void initializeVideoNetwork(std::string_view manager, bool testMode) {
    if (!qs::net::internetReachable()) return;
    std::string gameId;
    if (ServerDataManager* holder = ServerDataManager::Instance.get())
        gameId = holder->UnityAppID;
    else
        qs::log::warning(std::string(manager) +
                         ": no ServerDataManager, the video ad network has no game id");
    qs::kit::VideoAdNetwork::get().initialize(gameId, testMode);
}

} // namespace ads

void UnityIntAds::ShowInterstitialAd() {
    if (!ads::adsAllowedNow()) return;
    std::string placement;
    if (ServerDataManager* holder = ServerDataManager::Instance.get()) placement = holder->UnityIntID;
    qs::kit::VideoAdNetwork& network = qs::kit::VideoAdNetwork::get();
    if (network.isReady(placement)) {
        qs::log::info("Unity Int Show");
        network.show(placement);
        // Leaving here keeps the rewarded video from being shown on top of the interstitial.
        return;
    }
    if (UnityVideoAds* rewarded = UnityVideoAds::Instance())
        rewarded->ShowRewardedVideo();
    else
        qs::log::warning("UnityIntAds: no UnityVideoAds to fall back on");
    // Reached whether or not the fallback showed a video, so this message speaks of the
    // interstitial alone.
    qs::log::info("Interstitial ad not ready at the moment! Please try again later!");
}

void UnityIntAds::describe(qs::TypeBuilder<UnityIntAds>& t) {
    t.field("testMode", &UnityIntAds::testMode)
        .operation("ShowInterstitialAd", &UnityIntAds::ShowInterstitialAd);
}
