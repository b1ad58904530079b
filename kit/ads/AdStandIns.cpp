#include "ads/AdStandIns.h"

#include "ads/AdDisplay.h"
#include "ads/InterstitialAd.h"
#include "ads/VideoAdNetwork.h"
#include "core/Log.h"
#include "platform/Settings.h"

#include <charconv>
#include <cmath>

namespace qs::kit {

bool setAdFill(std::string_view sdk, std::string_view fill, std::string_view placement,
               std::string& outError) {
    // The fill is checked before the SDK name, and every failure returns before a setter runs, so
    // a refused call changes nothing.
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

void applyAdSettings(const Settings& settings) {
    for (auto [key, sdk] : {std::pair{"admob-fill", "admob"}, std::pair{"video-ad-fill", "video"}}) {
        if (!Settings::definition(key)) continue;
        std::string error;
        // The empty placement makes "video-ad-fill" the common fill; a placement with a fill of
        // its own keeps it.
        if (!setAdFill(sdk, settings.getString(key), "", error))
            log::warning(std::string(key) + ": " + error);
    }
    if (Settings::definition("ad-close-seconds")) {
        std::string text = settings.getString("ad-close-seconds");
        double seconds = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // Negative numbers pass on purpose, as they mean the ad stays until closed. Text such as
        // "5s" is refused because parsing stops before its end.
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds))
            log::warning("ad-close-seconds: expected a number of seconds, not \"" + text + "\"");
        else
            AdDisplay::get().setAutoCloseSeconds(seconds);
    }
}

void resetAdStandIns() {
    AdDisplay::get().reset();
    MobileAds::reset();
    VideoAdNetwork::get().reset();
}

} // namespace qs::kit
