#pragma once
// The AdMob interstitial stand-in: create one for an ad unit id, subscribe to its events, load it with a
// default request, ask whether it is loaded, show it. It reaches no ad network: whether a load fills, and how
// soon, is the setting `MobileAds::setFill` (a load also needs the network). Showing puts the ad on the
// shared ad display; the opening event fires at once and the closed event when the ad leaves the screen.

#include "ads/AdEvent.h"
#include "ads/AdFill.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qs::kit {

/// The settings of the AdMob stand-in, for every interstitial.
class MobileAds {
public:
    /// How loads fill from now on; loads already under way keep theirs.
    static void setFill(AdFill fill);
    static AdFill fill();
    /// Loads started so far (a test's look at what the game asked for).
    static std::uint64_t loadCount();
    /// Back to the default fill, and the load count to 0.
    static void reset();
    /// Loaded one second after the load starts.
    static AdFill defaultFill() { return AdFill::after(1); }
};

/// An ad request. The game only ever sends the default one, which carries no options.
class AdRequest {
public:
    class Builder {
    public:
        AdRequest build() const { return AdRequest(); }
    };

private:
    AdRequest() = default;
};

class InterstitialAd {
public:
    explicit InterstitialAd(std::string adUnitId);
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    /// Fired once a load has filled.
    AdEvent<>& onAdLoaded();
    /// Fired when a load fails (no fill, no network, no ad unit id), with the reason.
    AdEvent<const std::string&>& onAdFailedToLoad();
    /// Fired when the ad goes on screen.
    AdEvent<>& onAdOpening();
    /// Fired when the ad leaves the screen.
    AdEvent<>& onAdClosed();

    /// Starts loading; the loaded or failed event fires on a later frame. Ignored while the ad is on screen.
    void loadAd(const AdRequest& request);
    /// True from the loaded event until the ad is shown.
    bool isLoaded() const;
    /// Shows a loaded ad (logged and ignored otherwise). An ad shows once; load again to show again.
    void show();

    const std::string& adUnitId() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace qs::kit
