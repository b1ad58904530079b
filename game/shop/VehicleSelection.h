#pragma once
// The gun shop screen. Its latest instance carries the gun last on show to the next mission; the reference
// outlives the screen's scene.

#include "core/Behaviour.h"

#include <optional>

class VehicleSelection : public qs::Behaviour {
public:
    /// The shop screen created last; set when its object is created, never cleared.
    static inline qs::Ref<VehicleSelection> instance;
    /// Gun index of the gun last on show: the gun the next mission uses.
    int PlayerID = 0;

    void awake() override { instance = this; }
    /// The shop's scene is going: the gun on show stays the next mission's for the rest of the run.
    void onDestroy() override {
        if (instance.get() == this) lastGun_ = PlayerID;
    }

    /// The gun index the next mission uses: the one on show in the shop created last (also after its scene is
    /// gone), or nothing when no shop was shown in this run.
    static std::optional<int> chosenGun() {
        if (VehicleSelection* shop = instance.get()) return shop->PlayerID;
        return lastGun_;
    }
    /// Forgets the choice (tests).
    static void forget() {
        instance.reset();
        lastGun_.reset();
    }

    static void describe(qs::TypeBuilder<VehicleSelection>& t) {
        t.field("PlayerID", &VehicleSelection::PlayerID);
    }

private:
    static inline std::optional<int> lastGun_;
};

void registerShopTypes();
