/*
 * Keeps one interstitial ad ready and shows it on request. At start a coroutine waits for the ads
 * switch and, if online, requests an ad; ShowAd() shows it if loaded, or else turns to UnityIntAds
 * and requests another.
 */
#include "ads/AdmobManagerInt.h"

#include "ads/AdGate.h"
#include "ads/Datamanager.h"
#include "ads/UnityIntAds.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "net/Reachability.h"
#include "online/ServerDataManager.h"

void AdmobManagerInt::awake() {
    gameObject().runtime().dontDestroyOnLoad(&gameObject());
    // A later copy, such as one from a reloaded scene, destroys its own object and leaves the
    // first instance in place.
    if (_instance)
        gameObject().runtime().destroy(&gameObject());
    else
        _instance = this;
}

void AdmobManagerInt::start() {
    startCoroutine(wait());
}

qs::Coroutine AdmobManagerInt::wait() {
    co_await qs::waitUntil([] { return Datamanager::adsOn(); });
    // Offline now: no request for the rest of the run; the first ShowAd with network requests one.
    if (!qs::net::internetReachable()) co_return;
    RequestInterstitial();
}

void AdmobManagerInt::RequestInterstitial() {
    std::string adUnit;
    // Without the holder the request still goes ahead after the warning.
    if (ServerDataManager* holder = ServerDataManager::Instance.get())
        adUnit = holder->AdmobIntId;
    else
        qs::log::warning("AdmobManagerInt: no ServerDataManager, the interstitial has no ad unit id");

    // Replacing the held interstitial drops the old one; the SDK never reports for a dropped ad.
    interstitial = std::make_unique<qs::kit::InterstitialAd>(adUnit);
    // Handlers are attached before loadAd() so that no event of this load can be missed.
    interstitial->onAdLoaded() += [] { qs::log::info("HandleAdLoaded event received"); };
    interstitial->onAdFailedToLoad() += [](const std::string&) { qs::log::error("faild to Load"); };
    interstitial->onAdOpening() += [] { qs::log::info("HandleAdOpened event received"); };
    interstitial->onAdClosed() += [] { qs::log::info("HandleAdClosed event received"); };
    interstitial->loadAd(qs::kit::AdRequest::Builder().build());
}

void AdmobManagerInt::ShowAd() {
    if (!ads::adsAllowedNow()) return;
    // This path returns without requesting a new ad; that is left to a later call that finds none
    // loaded.
    if (interstitial && interstitial->isLoaded()) {
        qs::log::info("AdShow");
        interstitial->show();
        return;
    }
    if (UnityIntAds* fallback = UnityIntAds::Instance())
        fallback->ShowInterstitialAd();
    else
        qs::log::warning("AdmobManagerInt: no UnityIntAds to fall back on");
    // Requested after the fallback, so that a later ShowAd() may find an ad loaded.
    RequestInterstitial();
}

void AdmobManagerInt::describe(qs::TypeBuilder<AdmobManagerInt>& t) {
    t.operation("RequestInterstitial", &AdmobManagerInt::RequestInterstitial)
        .operation("ShowAd", &AdmobManagerInt::ShowAd);
}
