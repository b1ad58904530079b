#pragma once
// The ads switch: the settings-store integer "isads" that gates every ad. Only 1 means on. A newly created
// Datamanager turns it off; the configuration client turns it on when the server allows ads.

#include "core/Behaviour.h"
#include "core/Handle.h"

class Datamanager : public qs::Behaviour {
public:
    /// The last Datamanager created; empty once it is removed.
    static inline qs::Ref<Datamanager> Instance;

    /// The stored switch, 0 when the key is absent. It lives in the settings store, not in the behaviour, so
    /// it reads the same with or without a live Datamanager (the one of the first scene is gone after it).
    static int isads();
    /// Stores the switch at once.
    static void isads(int value);
    /// True when the switch reads 1.
    static bool adsOn() { return isads() == 1; }

    static constexpr const char* kKey = "isads";

    /// Records itself in `Instance`, then switches ads off.
    void awake() override;

    static void describe(qs::TypeBuilder<Datamanager>& t);
};
