/*
 * Subscribes to the timed-rewards claim event while enabled and logs the reward behind each
 * claimed index.
 */
#include "online/IntegrationTimedRewards.h"

#include "rewards/TimedRewards.h"

#include "core/Log.h"

void IntegrationTimedRewards::onEnable() {
    qs::kit::TimedRewards::onClaimPrize().add(*this, [this](int index) { OnClaimPrizeTimedRewards(index); });
}

void IntegrationTimedRewards::onDisable() {
    // The event is reached through a static function and the handler captures this, so the
    // subscription has to end when the listener is disabled.
    qs::kit::TimedRewards::onClaimPrize().remove(*this);
}

void IntegrationTimedRewards::OnClaimPrizeTimedRewards(int index) {
    qs::kit::TimedRewards* rewards = qs::kit::TimedRewards::Instance();
    const qs::kit::TimedReward* reward = rewards ? rewards->GetReward(index) : nullptr;
    // A missing component and an index without a reward end in the same warning.
    if (!reward) {
        qs::log::warning("IntegrationTimedRewards: no timed reward " + std::to_string(index));
        return;
    }
    qs::log::info(reward->unitName);
    qs::log::info(std::to_string(reward->reward));
}

void IntegrationTimedRewards::describe(qs::TypeBuilder<IntegrationTimedRewards>& t) {
    t.operation("OnClaimPrizeTimedRewards", &IntegrationTimedRewards::OnClaimPrizeTimedRewards);
}
