#pragma once
// The video ad network stand-in: initialise with a game id and a test flag, ask whether a placement is ready,
// show a placement. It reaches no ad network. Initialising needs the network and a game id; from then on a
// placement is ready as its fill says (`setFill`, for every placement or for one), counted from the
// initialisation and again from the moment its last ad left the screen.

#include "ads/AdDisplay.h"
#include "ads/AdFill.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qs::kit {

class VideoAdNetwork {
public:
    /// The network of this process.
    static VideoAdNetwork& get();

    /// Initialises once; later calls are counted and otherwise ignored. Fails (logged) without the network
    /// or without a game id, and can then be tried again.
    void initialize(std::string gameId, bool testMode);
    bool isInitialized() const { return initialized_; }
    /// True when the placement has an ad to show now.
    bool isReady(std::string_view placementId) const;
    /// Shows a ready placement (logged and ignored otherwise) as an interstitial or a rewarded video.
    void show(std::string_view placementId, AdFormat format = AdFormat::Interstitial);

    /// The fill of every placement without one of its own.
    void setFill(AdFill fill) { fill_ = fill; }
    /// The fill of one placement.
    void setFill(std::string placementId, AdFill fill) { placementFills_[std::move(placementId)] = fill; }
    AdFill fill(std::string_view placementId) const;
    /// Ready one second after the initialisation.
    static AdFill defaultFill() { return AdFill::after(1); }

    /// What the game passed in, for tests and the status line.
    const std::string& gameId() const { return gameId_; }
    bool testMode() const { return testMode_; }
    /// Calls of `initialize` so far, successful or not.
    int initializeCalls() const { return initializeCalls_; }

    /// Uninitialised, default fills, nothing counted (a test, a new run).
    void reset();

private:
    VideoAdNetwork() = default;
    struct Placement {
        double since = 0;      // when its current ad started loading
        bool onScreen = false; // its ad is up
    };
    Placement& placement(std::string_view id);

    bool initialized_ = false;
    double initializedAt_ = 0;
    std::string gameId_;
    bool testMode_ = false;
    int initializeCalls_ = 0;
    AdFill fill_ = defaultFill();
    std::map<std::string, AdFill, std::less<>> placementFills_;
    std::map<std::string, Placement, std::less<>> placements_;
};

} // namespace qs::kit
