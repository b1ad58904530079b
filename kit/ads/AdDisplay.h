#pragma once
// What the two ad SDK stand-ins share: their clock, the network they load over, and the one full-screen ad
// surface. Headless, an ad on screen is logged and closes by itself after a set time. Where the player
// closes it (the window: auto-close off), the ad is drawn as its panel (ads/AdPanel.h): who it is from, a
// countdown, then a close button that calls `close()`.
//
// The clock runs on the engine's frames, unscaled: the SDKs keep loading and an ad still closes while the
// game stands at time scale 0 (the pause screen asks for an interstitial just before it freezes time).

#include "ads/AdPanel.h"
#include "core/Runtime.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace qs::kit {

/// Which stand-in an ad came from.
enum class AdSdk { AdMob, VideoNetwork };

/// "AdMob" or "video".
const char* adSdkName(AdSdk sdk);

/// What an ad is: an interstitial may close after a few seconds; a rewarded video plays to its end, and
/// closing it then earns its reward.
enum class AdFormat { Interstitial, Rewarded };

/// One ad put on screen.
struct ShownAd {
    AdSdk sdk = AdSdk::AdMob;
    /// AdMob: the interstitial's ad unit id. Video ad network: the placement id.
    std::string id;
    /// The engine frame during which it was shown.
    std::uint64_t frame = 0;
    AdFormat format = AdFormat::Interstitial;
    /// A rewarded ad that was closed after playing to its end.
    bool rewarded = false;

    /// "AdMob:<ad unit>" or "video:<placement>".
    std::string text() const;
};

class AdDisplay final : public System {
public:
    /// The display of this process.
    static AdDisplay& get();

    /// Hooks the stand-ins' clock into the frames of the current runtime. Safe to call again; the SDK calls
    /// do it themselves.
    void attachToCurrentRuntime();
    void input(float unscaledDt) override;
    /// Seconds the stand-ins' clock has run (unscaled frame time while attached).
    double clock() const { return clock_; }

    /// The network the SDKs load over: the platform's reachability.
    bool networkReachable() const;

    // The screen
    // ------------------------------------------------------------------------------------------------------
    bool adOnScreen() const { return onScreen_.has_value(); }
    /// The ad on screen, if any.
    const std::optional<ShownAd>& onScreen() const { return onScreen_; }
    /// Closes the ad on screen (its close button); nothing happens without one. A rewarded ad that has played
    /// to its end is rewarded first (logged, and marked in the record); then its SDK's closed event fires.
    void close();
    /// Seconds before the ad on screen may be closed (an interstitial's countdown, a rewarded video's
    /// length); 0 once it may, or with no ad up.
    double secondsUntilClose() const;
    static constexpr double kInterstitialCloseAfter = 3;
    static constexpr double kRewardedLength = 5;
    /// True while the ad on screen is drawn as its panel, waiting for the player's close.
    bool panelShown() const { return panel_.isOpen(); }
    /// Seconds an ad stays up before it closes by itself; a negative value keeps it until `close()`, and the
    /// ads shown from then on are drawn as their panel (the window sets it so).
    void setAutoCloseSeconds(double seconds) { autoCloseSeconds_ = seconds; }
    double autoCloseSeconds() const { return autoCloseSeconds_; }
    static constexpr double kDefaultAutoCloseSeconds = 3;

    /// The ads shown so far, oldest first (the newest `kMaxShownRecords` of them).
    const std::deque<ShownAd>& shownAds() const { return shown_; }
    /// The last ad shown, if any.
    std::optional<ShownAd> lastShown() const;
    void clearShownAds() { shown_.clear(); }
    static constexpr std::size_t kMaxShownRecords = 1000;

    /// Forgets the ad on screen (without its closed event), the record, the clock and the tickers, and puts
    /// the auto-close time back to its default (a test, a new run).
    void reset();

    // For the SDK stand-ins
    // ------------------------------------------------------------------------------------------
    /// Puts an ad on screen; `onClosed` runs when it goes. False (logged) if another ad is already up.
    bool present(AdSdk sdk, std::string id, AdFormat format, std::function<void()> onClosed);
    /// Runs `tick` once a frame, after the clock moved, until it returns false.
    void addTicker(std::function<bool()> tick);

private:
    AdDisplay() = default;
    void closeNow(const char* why);

    double clock_ = 0;
    double autoCloseSeconds_ = kDefaultAutoCloseSeconds;
    double shownAt_ = 0;
    std::optional<ShownAd> onScreen_;
    std::function<void()> onClosed_;
    std::deque<ShownAd> shown_;
    std::vector<std::function<bool()>> tickers_;
    AdPanel panel_;
};

} // namespace qs::kit
