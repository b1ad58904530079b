/*
 * Keeps one process-wide ad network and works out readiness from the display's clock instead of
 * running timers. `initialize` records the time that waiting counts from, and `isReady` compares
 * the time elapsed with the fill's delay. `show` presents a ready placement and marks it as on
 * screen; the display's callback clears the mark and restarts the wait.
 */
#include "ads/VideoAdNetwork.h"

#include "ads/AdDisplay.h"
#include "core/Log.h"

namespace qs::kit {

VideoAdNetwork& VideoAdNetwork::get() {
    static VideoAdNetwork network;
    return network;
}

void VideoAdNetwork::initialize(std::string gameId, bool testMode) {
    ++initializeCalls_;
    AdDisplay& display = AdDisplay::get();
    // Comes before the early return, so a repeated call still attaches the display to the runtime
    // that is current now.
    display.attachToCurrentRuntime();
    if (initialized_) return;
    if (gameId.empty()) {
        log::warning("ad stand-in: video ad network not initialised: no game id");
        return;
    }
    if (!display.networkReachable()) {
        log::warning("ad stand-in: video ad network not initialised: no network");
        return;
    }
    initialized_ = true;
    initializedAt_ = display.clock();
    gameId_ = std::move(gameId);
    testMode_ = testMode;
    placements_.clear();
    log::info("ad stand-in: video ad network initialised with game id " + gameId_ +
              (testMode_ ? " (test mode)" : ""));
}

AdFill VideoAdNetwork::fill(std::string_view placementId) const {
    auto it = placementFills_.find(placementId);
    return it != placementFills_.end() ? it->second : fill_;
}

VideoAdNetwork::Placement& VideoAdNetwork::placement(std::string_view id) {
    auto it = placements_.find(id);
    // An entry is made when a placement is first shown, not when it is asked about; until then
    // `isReady` counts from the initialisation.
    if (it == placements_.end())
        it = placements_.emplace(std::string(id), Placement{initializedAt_, false}).first;
    return it->second;
}

bool VideoAdNetwork::isReady(std::string_view placementId) const {
    if (!initialized_ || placementId.empty()) return false;
    auto delay = fill(placementId).delay();
    if (!delay) return false;
    double since = initializedAt_;
    if (auto it = placements_.find(placementId); it != placements_.end()) {
        if (it->second.onScreen) return false;
        since = it->second.since;
    }
    // Initialised at 10 with a fill of 1 second, a placement is ready from 11; if its ad closes at
    // 40, the next is ready from 41.
    return AdDisplay::get().clock() - since >= *delay;
}

void VideoAdNetwork::show(std::string_view placementId, AdFormat format) {
    if (!isReady(placementId)) {
        log::warning("ad stand-in: video placement " + std::string(placementId) +
                     " is not ready; nothing shown");
        return;
    }
    // The callback runs after the caller's view may have ended, so it needs its own copy of the
    // id.
    std::string id(placementId);
    bool shown = AdDisplay::get().present(AdSdk::VideoNetwork, id, format, [this, id]() {
        // The network caches the placement's next ad once this one is gone.
        auto it = placements_.find(id);
        // `reset` may have cleared the entry while the ad was up; the close then changes nothing.
        if (it == placements_.end()) return;
        it->second.onScreen = false;
        it->second.since = AdDisplay::get().clock();
    });
    if (shown) placement(placementId).onScreen = true;
}

void VideoAdNetwork::reset() {
    initialized_ = false;
    initializedAt_ = 0;
    gameId_.clear();
    testMode_ = false;
    initializeCalls_ = 0;
    fill_ = defaultFill();
    placementFills_.clear();
    placements_.clear();
}

} // namespace qs::kit
