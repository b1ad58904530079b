#pragma once
// The one condition every ad call checks first: the device is online and the ads switch is on.

#include "ads/Datamanager.h"
#include "net/Reachability.h"

#include <string_view>

namespace ads {

/// True while ads may be loaded and shown.
inline bool adsAllowedNow() {
    return qs::net::internetReachable() && Datamanager::adsOn();
}

/// The start-up step both video-network managers share, once the ads switch is on: offline, nothing (the
/// network stays uninitialised for the run); online, initialise the network with the server's game id.
/// Initialising twice with the same id changes nothing.
void initializeVideoNetwork(std::string_view manager, bool testMode);

} // namespace ads
