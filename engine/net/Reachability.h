#pragma once
// Network reachability: the platform's answer (an interface that is up and running, other than loopback, with
// an address) unless it is fixed by the `network` setting or switched at run time by a scenario or a test.

#include <optional>

namespace qs {
class Settings;
}

namespace qs::net {

enum class Reachability {
    NotReachable,
    /// Through a mobile data interface (wwan, rmnet, ppp).
    Carrier,
    LocalNetwork,
};

/// The current answer: the override if one is set, else the platform's (asked at most once a second).
Reachability reachability();
/// True unless reachability() is NotReachable.
bool internetReachable();

/// Fixes the answer until cleared. While it is NotReachable the HTTP client also fails every new request
/// with a network error, as a device without a connection would.
void setReachabilityOverride(std::optional<Reachability> value);
void clearReachabilityOverride();
std::optional<Reachability> reachabilityOverride();
/// online → LocalNetwork, offline → NotReachable, auto → none.
void applyNetworkSetting(const Settings& settings);

/// What the platform's interfaces say now, without the override or the cache.
Reachability platformReachability();

const char* toString(Reachability value);

} // namespace qs::net
