#pragma once
// Listens to the timed-rewards component's claim event and writes the claimed reward to the log: its unit
// name, then its amount. Nothing is credited to the player.

#include "core/Behaviour.h"

class IntegrationTimedRewards : public qs::Behaviour {
public:
    void onEnable() override;
    void onDisable() override;

    /// The claim handler: logs reward number `index` of the timed-rewards component.
    void OnClaimPrizeTimedRewards(int index);

    static void describe(qs::TypeBuilder<IntegrationTimedRewards>& t);
};
