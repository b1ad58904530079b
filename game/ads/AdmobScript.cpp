/*
 * Keeps one AdmobScript alive across scene loads and publishes the names of its operations. The
 * first object to wake takes the instance slot, and one that wakes while the slot is taken is
 * destroyed with its whole game object.
 */
#include "ads/AdmobScript.h"

#include "core/GameObject.h"
#include "core/Runtime.h"

void AdmobScript::awake() {
    if (!instance) {
        gameObject().runtime().dontDestroyOnLoad(&gameObject());
        // The else-if below compares identity, so the holder of the slot would not destroy itself
        // if awake ran on it again.
        instance = this;
    } else if (instance.get() != this) {
        gameObject().runtime().destroy(&gameObject());
    }
}

void AdmobScript::describe(qs::TypeBuilder<AdmobScript>& t) {
    t.operation("AdmobINIT", &AdmobScript::AdmobINIT)
        .operation("AdmobBannerTopCenter", &AdmobScript::AdmobBannerTopCenter)
        .operation("AdmobBannerTopLeft", &AdmobScript::AdmobBannerTopLeft)
        .operation("AdmobBannerTopRight", &AdmobScript::AdmobBannerTopRight)
        .operation("AdmobBannerBottomCenter", &AdmobScript::AdmobBannerBottomCenter)
        .operation("AdmobBannerBottomLeft", &AdmobScript::AdmobBannerBottomLeft)
        .operation("AdmobBannerBottomRight", &AdmobScript::AdmobBannerBottomRight)
        .operation("Hidebanner", &AdmobScript::Hidebanner)
        .operation("ShowIntertitial", &AdmobScript::ShowIntertitial)
        .operation("ShowRewadedAd", &AdmobScript::ShowRewadedAd)
        .operation("AdmobInitEvents", &AdmobScript::AdmobInitEvents);
}
