/*
 * Guards the single ads facade and lists its operations by name. Waking fills the empty instance
 * slot and marks the object to outlive scene loads; a later object finds the slot taken and is
 * destroyed, so the first one keeps the role.
 */
#include "ads/AdsController.h"

#include "core/GameObject.h"
#include "core/Runtime.h"

void AdsController::awake() {
    if (!instance) {
        gameObject().runtime().dontDestroyOnLoad(&gameObject());
        instance = this;
    } else if (instance.get() != this) {
        gameObject().runtime().destroy(&gameObject());
    }
}

void AdsController::describe(qs::TypeBuilder<AdsController>& t) {
    // Each string is the name an operation is registered under, separate from the method name in
    // C++. Renaming a method leaves the string as it was, and both spellings must be kept in step
    // by hand.
    t.operation("displayads", &AdsController::displayads)
        .operation("ShowBannerTC", &AdsController::ShowBannerTC)
        .operation("ShowBannerTL", &AdsController::ShowBannerTL)
        .operation("ShowBannerTR", &AdsController::ShowBannerTR)
        .operation("ShowBannerBC", &AdsController::ShowBannerBC)
        .operation("ShowBannerBL", &AdsController::ShowBannerBL)
        .operation("ShowBannerBR", &AdsController::ShowBannerBR)
        .operation("ShowIntertestial", &AdsController::ShowIntertestial)
        .operation("ShowRewadedAd", &AdsController::ShowRewadedAd)
        .operation("ShowUnityAds", &AdsController::ShowUnityAds)
        .operation("ShowUnityRewadedAd", &AdsController::ShowUnityRewadedAd)
        .operation("ShowChartBoost", &AdsController::ShowChartBoost)
        .operation("HideAdmob", &AdsController::HideAdmob)
        .operation("InitAds", &AdsController::InitAds)
        .operation("InitUnityAds", &AdsController::InitUnityAds);
}
