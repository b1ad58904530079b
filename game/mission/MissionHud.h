#pragma once
// Fills the HUD the client draws over a mission: crosshair, the gun's magazine and spare ammunition, the
// bolt, the hit marker of each shot that hurt or killed, the targets left, the distance of the last scoring
// hit, and the score notice while the score keeper shows one (hit type and points). While the bullet camera
// rides a bullet the HUD and the reticle are hidden.

#include "core/Behaviour.h"

class MissionHud : public qs::Behaviour {
public:
    void lateUpdate() override;
    void onDisable() override;
    static void describe(qs::TypeBuilder<MissionHud>&) {}

private:
    float shownNotice_ = -1;
    int shownStrike_ = -1;
};
