#pragma once
// The controls as the help panel lists them: the mouse and the keys always, the gamepad's buttons while one
// is plugged in, each action under the key or button the player bound it to. It sits on the help panel's
// text and writes it whenever the devices or the bindings change while the panel shows.

#include "core/Behaviour.h"

#include <string>

class ControlsHelp : public qs::Behaviour {
public:
    void onEnable() override;
    void update() override;
    /// The list for the bindings and devices of now.
    static std::string describeControls();
    static void describe(qs::TypeBuilder<ControlsHelp>& t);

private:
    std::string shown_;
};
