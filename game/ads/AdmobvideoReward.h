#pragma once
// The AdMob rewarded-video manager: it waits for the ads switch and then stays idle. It loads and shows no
// rewarded video, and nothing is ever granted through it.

#include "core/Behaviour.h"
#include "core/Coroutine.h"
#include "core/Handle.h"

class AdmobvideoReward : public qs::Behaviour {
public:
    /// The last one created; empty once it is removed.
    static inline qs::Ref<AdmobvideoReward> Instance;

    void awake() override { Instance = this; }
    void start() override;

    /// Start-up: waits for the ads switch, then ends.
    qs::Coroutine wait();
    /// Does nothing (it may be bound to a button).
    void ShowRewardAdd() {}

    static void describe(qs::TypeBuilder<AdmobvideoReward>& t);
};
