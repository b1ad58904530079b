/*
 * Answers how the device is connected, taking a fixed override first, then an answer less than a
 * second old, then a fresh look at the platform. Settings and run-time switches write the same
 * override, so the last one to write wins. The override and the cache are plain globals without a
 * lock, so calls must not overlap between threads.
 */
#include "net/Reachability.h"

#include "core/Log.h"
#include "platform/Settings.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#endif

#include <chrono>
#include <cstring>
#include <string_view>

namespace qs::net {

namespace {

std::optional<Reachability> g_override;
Reachability g_cached = Reachability::NotReachable;
std::chrono::steady_clock::time_point g_cachedAt;
// Needed beside the time stamp: the steady clock may have started less than a second ago, and the
// initial value would then pass as a fresh answer.
bool g_haveCache = false;

// Menus ask every frame; the interfaces rarely change, and getifaddrs costs a few system calls.
constexpr auto kCacheFor = std::chrono::seconds(1);

#ifndef __EMSCRIPTEN__
bool isCarrierName(std::string_view name) {
    // substr() shortens itself to the name's length, so short names such as "lo" simply fail to
    // match, while "rmnet0" matches "rmnet".
    for (std::string_view prefix : {"wwan", "wwp", "rmnet", "ppp", "ccmni"})
        if (name.substr(0, prefix.size()) == prefix) return true;
    return false;
}
#endif

} // namespace

Reachability platformReachability() {
#ifdef __EMSCRIPTEN__
    // The browser knows only whether it is online at all.
    return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) ? Reachability::LocalNetwork
                                                            : Reachability::NotReachable;
#else
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return Reachability::NotReachable;
    Reachability best = Reachability::NotReachable;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface without an address is listed with a null `ifa_addr`, which must be skipped
        // before its family is read.
        if (!a->ifa_addr || !a->ifa_name) continue;
        int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        unsigned flags = a->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
        if (isCarrierName(a->ifa_name)) {
            // Carrier only fills an empty answer, while a local network overwrites it. With rmnet0
            // and wlan0 both up, the result is LocalNetwork in either order.
            if (best == Reachability::NotReachable) best = Reachability::Carrier;
        } else {
            best = Reachability::LocalNetwork;
        }
    }
    ::freeifaddrs(list);
    return best;
#endif
}

Reachability reachability() {
    if (g_override) return *g_override;
    auto now = std::chrono::steady_clock::now();
    if (!g_haveCache || now - g_cachedAt >= kCacheFor) {
        // A failed lookup is cached like any other answer, so it too stands for a second.
        g_cached = platformReachability();
        g_cachedAt = now;
        g_haveCache = true;
    }
    return g_cached;
}

bool internetReachable() {
    return reachability() != Reachability::NotReachable;
}

void setReachabilityOverride(std::optional<Reachability> value) {
    // Only a change is logged, so applying the same setting again stays silent.
    if (value != g_override)
        log::info(std::string("network: ") + (value ? toString(*value) : "as the platform reports"));
    g_override = value;
}

void clearReachabilityOverride() {
    setReachabilityOverride(std::nullopt);
}

std::optional<Reachability> reachabilityOverride() {
    return g_override;
}

void applyNetworkSetting(const Settings& settings) {
    std::string mode = settings.getString("network");
    if (mode == "online") {
        setReachabilityOverride(Reachability::LocalNetwork);
    } else if (mode == "offline") {
        setReachabilityOverride(Reachability::NotReachable);
    } else {
        // Any other text, including an empty one, lands here and also drops an override set at run
        // time.
        clearReachabilityOverride();
    }
}

const char* toString(Reachability value) {
    switch (value) {
    case Reachability::NotReachable:
        return "not reachable";
    case Reachability::Carrier:
        return "reachable by carrier data";
    case Reachability::LocalNetwork:
        return "reachable by a local network";
    }
    return "?";
}

} // namespace qs::net
