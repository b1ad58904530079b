#include "ads/AdStandIns.h"

#include "ads/AdDisplay.h"
#include "ads/InterstitialAd.h"
#include "ads/VideoAdNetwork.h"

namespace qs::kit {

bool setAdFill(std::string_view sdk, std::string_view fill, std::string_view placement,
               std::string& outError) {
    std::optional<AdFill> parsed = AdFill::parse(fill);
    if (!parsed) {
        outError = "ad fill must be always, never or a number of seconds, not \"" + std::string(fill) + "\"";
        return false;
    }
    if (sdk == "admob") {
        if (!placement.empty()) {
            outError = "the AdMob stand-in has no placements";
            return false;
        }
        MobileAds::setFill(*parsed);
        return true;
    }
    if (sdk == "video") {
        if (placement.empty())
            VideoAdNetwork::get().setFill(*parsed);
        else
            VideoAdNetwork::get().setFill(std::string(placement), *parsed);
        return true;
    }
    outError = "ad SDK must be admob or video, not \"" + std::string(sdk) + "\"";
    return false;
}

std::string lastShownAd() {
    auto last = AdDisplay::get().lastShown();
    return last ? last->text() : "none";
}

std::string adOnScreen() {
    const auto& on = AdDisplay::get().onScreen();
    return on ? on->text() : "none";
}

void resetAdStandIns() {
    AdDisplay::get().reset();
    MobileAds::reset();
    VideoAdNetwork::get().reset();
}

} // namespace qs::kit
