#pragma once
// The one condition every ad call checks first: the device is online and the ads switch is on.

#include "ads/Datamanager.h"
#include "net/Reachability.h"

namespace ads {

/// True while ads may be loaded and shown.
inline bool adsAllowedNow() {
    return qs::net::internetReachable() && Datamanager::adsOn();
}

} // namespace ads
