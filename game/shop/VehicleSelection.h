#pragma once
// The gun shop screen. Its latest instance carries the gun last on show to the next mission; the reference
// outlives the screen's scene.

#include "core/Behaviour.h"

class VehicleSelection : public qs::Behaviour {
public:
    /// The shop screen created last; set when its object is created, never cleared.
    static inline qs::Ref<VehicleSelection> instance;
    /// Gun index of the gun last on show: the gun the next mission uses.
    int PlayerID = 0;

    void awake() override { instance = this; }

    static void describe(qs::TypeBuilder<VehicleSelection>& t) {
        t.field("PlayerID", &VehicleSelection::PlayerID);
    }
};

void registerShopTypes();
