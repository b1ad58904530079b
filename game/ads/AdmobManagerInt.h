#pragma once
// Keeps one AdMob interstitial loaded and shows it when a screen asks (`ShowAd`); without a loaded one it
// falls back to the video ad network's interstitial, then to its rewarded video. Nothing is shown while the
// ads switch is off or the device is offline. Lives from the first scene to the end of the run.

#include "ads/InterstitialAd.h"
#include "core/Behaviour.h"
#include "core/Coroutine.h"
#include "core/Handle.h"

#include <memory>

class AdmobManagerInt : public qs::Behaviour {
public:
    /// The one live manager.
    static inline qs::Ref<AdmobManagerInt> _instance;
    /// The one live manager, or null.
    static AdmobManagerInt* Instance() { return _instance.get(); }

    /// Survives scene loads; a second manager removes its own object, the first stays.
    void awake() override;
    void start() override;

    /// Start-up: waits for the ads switch, then requests the first interstitial if the device is online.
    qs::Coroutine wait();
    /// Creates a fresh interstitial for `AdmobIntId`, subscribes its events and starts loading it.
    void RequestInterstitial();
    /// Shows an interstitial if one can be shown; returns at once. The one call the screens make for an ad.
    void ShowAd();

    /// The interstitial held (tests, the status line); null before the first request.
    const qs::kit::InterstitialAd* heldInterstitial() const { return interstitial.get(); }

    static void describe(qs::TypeBuilder<AdmobManagerInt>& t);

private:
    std::unique_ptr<qs::kit::InterstitialAd> interstitial;
};
