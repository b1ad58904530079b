#include "mission/MissionLinks.h"

#include "ads/AdmobManagerInt.h"
#include "ads/AdsController.h"

#include "core/Log.h"
#include "net/Reachability.h"

namespace mission {

bool networkReachable() {
    return qs::net::internetReachable();
}

// The screens reach the ad managers through their instances; one missing from the scene chain is logged
// instead of taking the mission down.
void showInterstitial() {
    if (AdmobManagerInt* ads = AdmobManagerInt::Instance())
        ads->ShowAd();
    else
        qs::log::warning("mission: no interstitial manager; no interstitial shown");
}

void displayAds() {
    if (AdsController* ads = AdsController::Instance())
        ads->displayads();
    else
        qs::log::warning("mission: no ads facade");
}

} // namespace mission
