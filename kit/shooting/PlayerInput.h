#pragma once
// The input layer of the shooting kit: named actions and an aim. The desktop client maps mouse, keyboard and
// touch onto it; scenarios and the autoplay bot drive it directly.

#include "core/Math.h"
#include "core/Runtime.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qs::kit {

class PlayerInput final : public System {
public:
    /// The input of this process.
    static PlayerInput& get();

    /// Holds or releases an action ("Fire1", "Zoom", "Reload", "Cancel").
    void setHeld(std::string_view action, bool held);
    /// Presses an action for exactly the next frame.
    void tap(std::string_view action);
    bool isHeld(std::string_view action) const;
    /// True in the frame the action went down.
    bool wasPressed(std::string_view action) const;

    /// Turns the aim by degrees (yaw right, pitch down), scaled by the caller for zoom.
    void addAim(float yawDegrees, float pitchDegrees);
    /// Takes and clears the aim turned since the last call.
    Vec3 takeAimDelta();
    /// Points the aim straight at a world point (the bot and scenarios); read once by the aiming rig.
    void aimAt(Vec3 worldPoint) { aimTarget_ = worldPoint; }
    std::optional<Vec3> takeAimTarget();

    /// Forgets every action and aim (a new mission, a test).
    void reset();

    void input(float unscaledDt) override;

private:
    struct State {
        bool held = false;
        bool pressed = false;     // went down at the start of this frame
        bool downPending = false; // went down since the last frame began
        bool tapPending = false;  // a one-frame press asked for
        bool tapActive = false;   // held by a tap during this frame only
    };
    std::unordered_map<std::string, State> actions_;
    Vec3 aimDelta_{};
    std::optional<Vec3> aimTarget_;
};

} // namespace qs::kit
