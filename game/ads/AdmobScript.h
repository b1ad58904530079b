#pragma once
// A second ads facade beside AdsController, with its own operations; all of them do nothing, and nothing in
// the game calls them.

#include "core/Behaviour.h"
#include "core/Handle.h"

class AdmobScript : public qs::Behaviour {
public:
    /// The one live facade, or null.
    static AdmobScript* Instance() { return instance.get(); }
    static void Instance(AdmobScript* value) { instance = value; }

    /// The first facade survives scene loads and becomes the instance; a later one removes its own object.
    void awake() override;

    void AdmobINIT() {}
    void AdmobBannerTopCenter() {}
    void AdmobBannerTopLeft() {}
    void AdmobBannerTopRight() {}
    void AdmobBannerBottomCenter() {}
    void AdmobBannerBottomLeft() {}
    void AdmobBannerBottomRight() {}
    void Hidebanner() {}
    void ShowIntertitial() {}
    void ShowRewadedAd() {}
    void AdmobInitEvents() {}
    /// Always false: no rewarded ad is ever loaded through this facade.
    bool IsRewardedAdAvailable() const { return false; }

    static void describe(qs::TypeBuilder<AdmobScript>& t);

private:
    static inline qs::Ref<AdmobScript> instance;
};
