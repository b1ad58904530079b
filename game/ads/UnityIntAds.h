#pragma once
// Initialises the video ad network and shows its interstitial placement: the fallback of AdmobManagerInt when
// no AdMob interstitial is loaded. Lives from the first scene to the end of the run.

#include "core/Behaviour.h"
#include "core/Coroutine.h"
#include "core/Handle.h"

class UnityIntAds : public qs::Behaviour {
public:
    /// The one live manager.
    static inline qs::Ref<UnityIntAds> _instance;
    /// The one live manager, or null.
    static UnityIntAds* Instance() { return _instance.get(); }

    /// Passed to the video ad network when it is initialised.
    bool testMode = false;

    /// Survives scene loads; a second manager removes its own object, the first stays.
    void awake() override;
    void start() override;

    /// Start-up: waits for the ads switch, then initialises the video ad network if the device is online.
    qs::Coroutine wait();
    /// Shows the interstitial placement if it is ready, else the rewarded video.
    void ShowInterstitialAd();

    static void describe(qs::TypeBuilder<UnityIntAds>& t);
};
