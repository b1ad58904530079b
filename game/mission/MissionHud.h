#pragma once
// Fills the HUD the client draws over a mission: crosshair, the gun's magazine and spare ammunition, the
// targets left, the distance of the last scoring hit, the score notice while the score keeper shows one
// (hit type and points), the bolt, the hit marker of each shot that hurt or killed, the level's wind, the
// range-finder's reading (with its hold, but on the hard difficulty) and the breath held. On the easy
// difficulty the scope also marks where the shot strikes for the range under the reticle; the "ImpactMark"
// action (key I) turns that mark off and on, as the settings screen does. While the bullet camera rides a
// bullet the HUD and the reticle are hidden.

#include "core/Behaviour.h"
#include "core/Handle.h"

namespace qs {
struct HudInfo;
}

namespace qs::kit {
class FireControl;
}

class MissionHud : public qs::Behaviour {
public:
    void lateUpdate() override;
    void onDisable() override;
    static void describe(qs::TypeBuilder<MissionHud>& t);

private:
    void shotReadings(qs::HudInfo& hud);
    float shownNotice_ = -1;
    float lastHit_ = -1; // the distance of the last hit that scored while the mission was on
    int shownStrike_ = -1;
    int settingsRevision_ = -1;
    bool impactMark_ = false;
    bool offersImpactMark_ = false;
    bool showsHold_ = true;
    qs::Ref<qs::kit::FireControl> control_;
};
