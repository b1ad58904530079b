// Network reachability: the platform's answer unless it is fixed or switched.

#include "net/Reachability.h"

#include "platform/Settings.h"

#include <gtest/gtest.h>

namespace {

using namespace qs::net;

TEST(Reachability, AnOverrideWinsUntilCleared) {
    // Start with no override, so the next line reads the platform's own answer, which the end of
    // the test compares with again.
    clearReachabilityOverride();
    const Reachability platform = reachability();
    EXPECT_EQ(platform, platformReachability());
    for (Reachability fixed :
         {Reachability::NotReachable, Reachability::Carrier, Reachability::LocalNetwork}) {
        setReachabilityOverride(fixed);
        EXPECT_EQ(reachability(), fixed);
        // Carrier and LocalNetwork both count as internet; NotReachable does not.
        EXPECT_EQ(internetReachable(), fixed != Reachability::NotReachable);
    }
    clearReachabilityOverride();
    EXPECT_EQ(reachability(), platform);
}

TEST(Reachability, TheNetworkSetting) {
    struct Case {
        const char* value;
        std::optional<Reachability> expected;
    };
    // The order matters: "auto" follows a value that set an override, so an empty result shows
    // that applying it clears one, and none is left for later tests.
    for (const Case& c : {Case{"online", Reachability::LocalNetwork},
                          Case{"offline", Reachability::NotReachable}, Case{"auto", std::nullopt}}) {
        qs::Settings settings;
        ASSERT_TRUE(settings.set("network", c.value));
        applyNetworkSetting(settings);
        EXPECT_EQ(reachabilityOverride(), c.expected) << c.value;
    }
}

} // namespace
