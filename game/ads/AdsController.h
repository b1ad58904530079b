#pragma once
// The ads facade the screens call: one operation per kind of ad and banner position. Every operation is
// accepted and does nothing; the ads that really appear are the interstitials of AdmobManagerInt. The facade
// lives from the first scene to the end of the run.

#include "core/Behaviour.h"
#include "core/Handle.h"

class AdsController : public qs::Behaviour {
public:
    /// The one live facade, or null.
    static AdsController* Instance() { return instance.get(); }
    static void Instance(AdsController* value) { instance = value; }

    /// The first facade survives scene loads and becomes the instance; a later one removes its own object.
    void awake() override;

    /// Asked for by the screens at their ad moments; does nothing.
    void displayads() {}
    void ShowBannerTC() {}
    void ShowBannerTL() {}
    void ShowBannerTR() {}
    void ShowBannerBC() {}
    void ShowBannerBL() {}
    void ShowBannerBR() {}
    void ShowIntertestial() {}
    void ShowRewadedAd() {}
    void ShowUnityAds() {}
    void ShowUnityRewadedAd() {}
    void ShowChartBoost() {}
    void HideAdmob() {}
    void InitAds() {}
    void InitUnityAds() {}

    static void describe(qs::TypeBuilder<AdsController>& t);

private:
    static inline qs::Ref<AdsController> instance;
};
