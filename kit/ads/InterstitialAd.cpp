/*
 * Runs an interstitial through its phases from idle to shown, keeping the phase and the events in
 * a shared `State`. `loadAd` works out when the load is due, or why it fails, and leaves a ticker
 * on the ad display that later fires the loaded or failed event. `show` hands a loaded ad to the
 * display, whose callback fires the closed event. The fill setting and the load count are common
 * to all interstitials.
 */
#include "ads/InterstitialAd.h"

#include "ads/AdDisplay.h"
#include "core/Log.h"

namespace qs::kit {

namespace {
AdFill g_fill = MobileAds::defaultFill();
std::uint64_t g_loads = 0;
} // namespace

void MobileAds::setFill(AdFill fill) {
    g_fill = fill;
}
AdFill MobileAds::fill() {
    return g_fill;
}
std::uint64_t MobileAds::loadCount() {
    return g_loads;
}
void MobileAds::reset() {
    g_fill = defaultFill();
    g_loads = 0;
}

struct InterstitialAd::State {
    enum class Phase { Idle, Loading, Loaded, OnScreen, Shown };

    std::string adUnitId;
    Phase phase = Phase::Idle;
    std::uint64_t loadSerial = 0; // a newer load makes an older one's completion stale
    AdEvent<> loaded;
    AdEvent<const std::string&> failedToLoad;
    AdEvent<> opening;
    AdEvent<> closed;
};

InterstitialAd::InterstitialAd(std::string adUnitId) : state_(std::make_shared<State>()) {
    state_->adUnitId = std::move(adUnitId);
}

// The ad display and pending loads hold weak references only, so a dropped ad simply never reports.
InterstitialAd::~InterstitialAd() = default;

AdEvent<>& InterstitialAd::onAdLoaded() {
    return state_->loaded;
}
AdEvent<const std::string&>& InterstitialAd::onAdFailedToLoad() {
    return state_->failedToLoad;
}
AdEvent<>& InterstitialAd::onAdOpening() {
    return state_->opening;
}
AdEvent<>& InterstitialAd::onAdClosed() {
    return state_->closed;
}
const std::string& InterstitialAd::adUnitId() const {
    return state_->adUnitId;
}

bool InterstitialAd::isLoaded() const {
    return state_->phase == State::Phase::Loaded;
}

void InterstitialAd::loadAd(const AdRequest&) {
    if (state_->phase == State::Phase::OnScreen) {
        log::warning("ad stand-in: AdMob interstitial " + state_->adUnitId + " is on screen; load ignored");
        return;
    }
    // Loads bound to fail count too, such as one with an empty unit id; only a load refused above
    // is left out.
    ++g_loads;
    AdDisplay& display = AdDisplay::get();
    state_->phase = State::Phase::Loading;
    std::uint64_t serial = ++state_->loadSerial;

    // Decided now, reported on a later frame, as a real SDK answers asynchronously.
    std::string failure;
    // With a fill of 1 second, a load started at clock 10 is due at 11.
    double due = display.clock();
    if (state_->adUnitId.empty())
        failure = "no ad unit id";
    else if (!display.networkReachable())
        failure = "no network";
    else if (auto delay = g_fill.delay())
        due += *delay;
    else
        failure = "no fill";

    std::weak_ptr<State> weak = state_;
    display.addTicker([weak, serial, due, failure]() {
        std::shared_ptr<State> s = weak.lock(); // keeps the state alive while its handlers run
        // Stops this ticker if the ad is gone or a newer load has taken over: after two quick
        // `loadAd` calls the serial is 2, so the ticker holding 1 ends without firing.
        if (!s || s->loadSerial != serial || s->phase != State::Phase::Loading) return false;
        AdDisplay& d = AdDisplay::get();
        // A failure known from the start skips the wait.
        if (failure.empty() && d.clock() < due) return true;
        std::string why = failure;
        // The network is asked again at the due time, so a load begun online still fails if the
        // connection has gone since.
        if (why.empty() && !d.networkReachable()) why = "no network";
        if (why.empty()) {
            // Set before the event fires, so a handler already sees `isLoaded` as true and can
            // call `show` from inside it.
            s->phase = State::Phase::Loaded;
            s->loaded.fire();
        } else {
            s->phase = State::Phase::Idle;
            s->failedToLoad.fire(why);
        }
        return false;
    });
}

void InterstitialAd::show() {
    if (state_->phase != State::Phase::Loaded) {
        log::warning("ad stand-in: AdMob interstitial " + state_->adUnitId + " is not loaded; nothing shown");
        return;
    }
    std::weak_ptr<State> weak = state_;
    bool shown = AdDisplay::get().present(AdSdk::AdMob, state_->adUnitId, AdFormat::Interstitial, [weak]() {
        if (std::shared_ptr<State> s = weak.lock()) {
            s->phase = State::Phase::Shown;
            s->closed.fire();
        }
    });
    // An ad the display refuses stays loaded, so `show` can be tried again.
    if (!shown) return;
    // An opening handler may drop the ad; this reference keeps the state, and the event being
    // fired, alive until the handlers return.
    std::shared_ptr<State> keep = state_;
    keep->phase = State::Phase::OnScreen;
    keep->opening.fire();
}

} // namespace qs::kit
