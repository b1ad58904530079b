/*
 * Runs one simulated full-screen ad at a time on a clock advanced by engine frames. Presenting an
 * ad attaches the display to the current runtime, stores the ad with its closed callback and start
 * time, and adds it to a bounded record. Each frame then moves the clock, runs the tickers and
 * closes the ad once its time is up. Manual and timed closes share one path, which settles the
 * reward, clears the screen and only then runs the callback.
 */
#include "ads/AdDisplay.h"

#include "core/Log.h"
#include "net/Reachability.h"

#include <algorithm>

namespace qs::kit {

const char* adSdkName(AdSdk sdk) {
    return sdk == AdSdk::AdMob ? "AdMob" : "video";
}

std::string ShownAd::text() const {
    return std::string(adSdkName(sdk)) + ":" + id;
}

AdDisplay& AdDisplay::get() {
    static AdDisplay display;
    return display;
}

void AdDisplay::attachToCurrentRuntime() {
    // Never keep the runtime's address: a test may destroy it and build the next one in the same place.
    // Adding is idempotent, so asking each time is safe.
    if (Runtime* runtime = Runtime::currentOrNull()) runtime->addSystem(this);
}

bool AdDisplay::networkReachable() const {
    return net::internetReachable();
}

void AdDisplay::input(float unscaledDt) {
    if (unscaledDt > 0) clock_ += unscaledDt;
    // Tickers added while ticking wait for the next frame.
    std::vector<std::function<bool()>> running;
    // The swap leaves `tickers_` empty, so a tick can add another without invalidating this loop;
    // ticks returning true are put back.
    running.swap(tickers_);
    for (auto& tick : running)
        if (tick()) tickers_.push_back(std::move(tick));
    // A negative auto-close time turns this off, leaving the ad up until `close()`.
    if (onScreen_ && autoCloseSeconds_ >= 0 && clock_ - shownAt_ >= autoCloseSeconds_)
        closeNow("closed by itself");
    if (onScreen_) panel_.update(secondsUntilClose(), onScreen_->format == AdFormat::Rewarded);
}

double AdDisplay::secondsUntilClose() const {
    if (!onScreen_) return 0;
    const double wait = onScreen_->format == AdFormat::Rewarded ? kRewardedLength : kInterstitialCloseAfter;
    // An interstitial shown at clock 10 has 3 - 1 = 2 seconds left at 11; at 14 the -1 is raised
    // to 0.
    return std::max(wait - (clock_ - shownAt_), 0.0);
}

void AdDisplay::close() {
    if (onScreen_) closeNow("closed");
}

void AdDisplay::closeNow(const char* why) {
    std::string what = onScreen_->text();
    if (onScreen_->format == AdFormat::Rewarded && secondsUntilClose() <= 0) {
        // The record's newest entry is the ad on screen.
        if (!shown_.empty()) shown_.back().rewarded = true;
        log::info("ad stand-in: " + what + " rewarded");
    }
    panel_.remove();
    onScreen_.reset();
    // The callback is moved out and runs last, with the screen already free, so it may present the
    // next ad.
    auto onClosed = std::move(onClosed_);
    onClosed_ = nullptr;
    log::info("ad stand-in: " + what + " " + why);
    if (onClosed) onClosed();
}

std::optional<ShownAd> AdDisplay::lastShown() const {
    if (shown_.empty()) return std::nullopt;
    return shown_.back();
}

void AdDisplay::reset() {
    clock_ = 0;
    shownAt_ = 0;
    autoCloseSeconds_ = kDefaultAutoCloseSeconds;
    panel_.remove();
    onScreen_.reset();
    onClosed_ = nullptr;
    shown_.clear();
    tickers_.clear();
}

bool AdDisplay::present(AdSdk sdk, std::string id, AdFormat format, std::function<void()> onClosed) {
    attachToCurrentRuntime();
    ShownAd ad{sdk, std::move(id), 0, format};
    // A refused ad leaves no record, and its `onClosed` never runs.
    if (onScreen_) {
        log::warning("ad stand-in: " + ad.text() + " not shown, " + onScreen_->text() + " is on screen");
        return false;
    }
    if (Runtime* runtime = Runtime::currentOrNull()) ad.frame = runtime->time().frameCount;
    log::info("ad stand-in: " + ad.text() + " on screen");
    onScreen_ = ad;
    onClosed_ = std::move(onClosed);
    shownAt_ = clock_;
    if (autoCloseSeconds_ < 0) {
        panel_.open(ad, [this] { close(); });
        panel_.update(secondsUntilClose(), format == AdFormat::Rewarded);
    }
    if (shown_.size() >= kMaxShownRecords) shown_.pop_front();
    shown_.push_back(std::move(ad));
    return true;
}

void AdDisplay::addTicker(std::function<bool()> tick) {
    attachToCurrentRuntime();
    tickers_.push_back(std::move(tick));
}

} // namespace qs::kit
