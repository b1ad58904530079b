#pragma once
// The timed-rewards component of the kit: a list of rewards, each claimable once its timer has run out, a
// claim event that tells listeners the index claimed, and the rewards by index. The timers are kept in the
// persistent data folder (`timed-rewards.json`), so they survive a restart of the game; they run on the
// device's wall clock, not on game time.
//
//     qs::kit::TimedRewards::onClaimPrize().add(*this, [](int index) { ... });   // in onEnable
//     qs::kit::TimedRewards::onClaimPrize().remove(*this);                       // in onDisable

#include "core/Behaviour.h"
#include "core/Handle.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qs::kit {

/// One reward: what it gives and how long its timer runs after a claim.
struct TimedReward {
    /// The name of what is given ("Coins", "Diamonds").
    std::string unitName;
    int reward = 0;
    /// Seconds after a claim until it can be claimed again.
    double waitSeconds = 24 * 60 * 60;
    static void describe(TypeBuilder<TimedReward>& t);
};

/// Listeners of the claim event, each tied to an owner: an owner that is gone is skipped.
class ClaimEvent {
public:
    void add(const Object& owner, std::function<void(int index)> fn);
    void remove(const Object& owner);
    std::size_t listenerCount() const { return listeners_.size(); }
    /// Calls every listener whose owner still exists, in the order they were added.
    void invoke(int index) const;

private:
    struct Listener {
        Handle owner;
        std::function<void(int)> fn;
    };
    std::vector<Listener> listeners_;
};

class TimedRewards : public Behaviour {
public:
    /// Names this list's timers in the timers file; two lists with the same name share their timers.
    std::string timerName = "rewards";
    std::vector<TimedReward> rewards;

    /// The list in use: the last one created that still exists, or null.
    static TimedRewards* Instance() { return instance_.get(); }
    /// Raised with the index of each claimed reward. It belongs to the class, not to one list, so that a
    /// listener can subscribe before the list of its scene exists.
    static ClaimEvent& onClaimPrize();

    /// Reward number `index`, or null outside the list.
    const TimedReward* GetReward(int index) const;
    /// Seconds until reward `index` can be claimed; 0 when it can be now (or was never claimed).
    double secondsLeft(int index) const;
    bool isAvailable(int index) const { return GetReward(index) && secondsLeft(index) <= 0; }
    /// Claims reward `index` if its timer has run out: stores the claim time and raises the claim event.
    /// Otherwise only logs why not. Bound to the rewards' buttons.
    void ClaimPrize(int index);

    /// The wall clock the timers use, in seconds since 1970; tests may replace it (null puts back the
    /// system's).
    static void setClock(std::function<std::int64_t()> clock);
    static std::int64_t now();
    static constexpr const char* kFileName = "timed-rewards.json";

    void awake() override;
    static void describe(TypeBuilder<TimedRewards>& t);

private:
    std::optional<std::int64_t> claimedAt(int index) const;
    static inline Ref<TimedRewards> instance_;
};

void registerRewardsTypes();

} // namespace qs::kit
