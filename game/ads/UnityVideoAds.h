#pragma once
// Initialises the video ad network and shows its rewarded-video placement: the last step of the interstitial
// chain. Nothing is granted for a watched video. Lives from the first scene to the end of the run.

#include "core/Behaviour.h"
#include "core/Coroutine.h"
#include "core/Handle.h"

class UnityVideoAds : public qs::Behaviour {
public:
    /// The one live manager.
    static inline qs::Ref<UnityVideoAds> _instance;
    /// The one live manager, or null.
    static UnityVideoAds* Instance() { return _instance.get(); }

    /// Passed to the video ad network when it is initialised.
    bool testMode = false;

    /// Survives scene loads; a second manager removes its own object, the first stays.
    void awake() override;
    void start() override;

    /// Start-up: waits for the ads switch, then initialises the video ad network if the device is online.
    qs::Coroutine wait();
    /// Shows the rewarded-video placement if it is ready; else only logs.
    void ShowRewardedVideo();

    static void describe(qs::TypeBuilder<UnityVideoAds>& t);
};
