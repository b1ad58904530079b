#pragma once
// The ad SDK stand-ins as a whole: setting their fill by name (scenarios, settings) and reading which ad was
// shown.

#include <optional>

namespace qs {
class Settings;
}
#include <string>
#include <string_view>

namespace qs::kit {

/// Sets the fill of one stand-in: `sdk` is "admob" or "video"; `fill` is "always", "never" or seconds; for
/// the video network a non-empty `placement` sets that placement only. False with `outError` set otherwise.
bool setAdFill(std::string_view sdk, std::string_view fill, std::string_view placement,
               std::string& outError);
/// The last ad shown, as "AdMob:<ad unit>" or "video:<placement>"; "none" before any.
std::string lastShownAd();
/// "AdMob:<ad unit>", "video:<placement>" or "none".
std::string adOnScreen();
/// The settings of the stand-ins, for those of these keys the settings know: `admob-fill` and `video-ad-fill`
/// (always, never or seconds) and `ad-close-seconds` (how long a headless ad stays up; negative: until
/// closed). A bad value is logged and leaves the stand-in as it was.
void applyAdSettings(const Settings& settings);
/// Every stand-in back to its start: defaults, nothing loaded, initialised, on screen or recorded.
void resetAdStandIns();

} // namespace qs::kit
