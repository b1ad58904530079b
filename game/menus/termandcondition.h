#pragma once
// The first screen: waits until the device is online, asks once for acceptance of the privacy policy, then
// goes on to the main menu. Once accepted, later starts pass through 3 seconds after the network is seen.

#include "core/Behaviour.h"
#include "core/GameObject.h"

class termandcondition : public qs::Behaviour {
public:
    /// The privacy-policy panel with the accept button.
    qs::Ref<qs::GameObject> privacypolicyPannel;
    /// Tells the player that there is no network connection.
    qs::Ref<qs::GameObject> checkconnectionerror;
    /// Switched on once the device is online.
    qs::Ref<qs::GameObject> adsstart;

    void start() override;
    void update() override;

    /// The accept button: stores the acceptance for good and goes on 1 second later.
    void loadnext();
    /// Loads the main menu; run as a delayed call.
    void loadscene();

    static void describe(qs::TypeBuilder<termandcondition>& t);
};
