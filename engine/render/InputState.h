#pragma once
// The player's input for one frame, as the desktop client saw it: named actions (held, pressed this frame,
// released this frame), the aim movement, the pointer and the zoom steps. The client fills it at the input
// step of each frame; the shooting kit and the game read it. Headless runs and scenarios may fill it too, so
// this part of engine/render never touches SDL or OpenGL.

#include "core/Runtime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs {

/// The action names the client maps its keys, buttons and touches to.
namespace actions {
inline constexpr std::string_view kFire1 = "Fire1";
inline constexpr std::string_view kZoom = "Zoom";
inline constexpr std::string_view kReload = "Reload";
inline constexpr std::string_view kPause = "Pause";
inline constexpr std::string_view kHoldBreath = "HoldBreath";
inline constexpr std::string_view kRangeFinder = "RangeFinder";
inline constexpr std::string_view kImpactMark = "ImpactMark";
} // namespace actions

class InputState {
public:
    /// True while the action's key or button is down.
    bool held(std::string_view action) const;
    /// True in the frame the action went down.
    bool pressed(std::string_view action) const;
    /// True in the frame the action went up.
    bool released(std::string_view action) const;
    /// Sets whether the action is down; a change records the press or release edge for this frame.
    void setHeld(std::string_view action, bool down);
    /// Presses and releases an action within one frame (a tap on a touch button, a scenario's press).
    void tap(std::string_view action);

    /// Starts a new frame: forgets this frame's edges, aim movement and zoom steps; held actions stay.
    void beginFrame();
    /// Releases everything (the window lost focus, a scene change).
    void clear();

    /// Aim movement this frame in degrees: yaw to the right, pitch upward. Already scaled by the sensitivity,
    /// which itself shrinks with the camera's field of view so that a zoomed scope moves as slowly as it
    /// looks.
    float aimYaw = 0;
    float aimPitch = 0;
    /// Zoom steps this frame: positive zooms in (wheel up, pinch out), negative zooms out.
    float zoomDelta = 0;
    /// Pointer position in window pixels (origin top left), and whether it is over the window.
    float pointerX = 0;
    float pointerY = 0;
    bool pointerInside = false;
    /// True when the last aim came from a touch screen.
    bool touch = false;

    /// One named action as this frame sees it.
    struct Action {
        std::string name;
        bool held = false;
        bool pressed = false;
        bool released = false;
        bool operator==(const Action&) const = default;
    };
    /// Every action named so far (a recording keeps the whole state; one added later is covered by name).
    const std::vector<Action>& allActions() const { return actions_; }
    /// Replaces every action's state (a replay's frame).
    void setAllActions(std::vector<Action> actions) { actions_ = std::move(actions); }
    /// The numeric and flag values above, in one list, so that a recording of the state takes each of them.
    /// A new value of the frame belongs here too.
    template <class F>
    void forEachValue(F&& f) {
        f(aimYaw), f(aimPitch), f(zoomDelta), f(pointerX), f(pointerY);
        f(pointerInside), f(touch);
    }

private:
    const Action* find(std::string_view name) const;
    Action& get(std::string_view name);
    std::vector<Action> actions_;
};

/// The input of this process, filled by the client (or by tests and scenarios).
InputState& gameInput();

/// How the mouse aims: mouse look whenever the game holds the pointer, or only while the left button drags
/// across the 3D view (the pointer stays free; touch screens always aim by dragging).
enum class MouseAim { Look, Drag };

/// How the player's movements become aim. The client reads these every frame, so a change applies at once.
struct InputSettings {
    /// Degrees of aim per pixel of mouse movement at the reference field of view.
    float mouseDegreesPerPixel = 0.12f;
    /// Degrees of aim for a drag across the whole window height at the reference field of view.
    float touchDegreesPerHeight = 90;
    /// Zoom steps per unit of pinch (SDL's pinch distance change, a fraction of the screen diagonal).
    float pinchZoomSteps = 10;
    float referenceFieldOfView = 60;
    /// The player's factors on the two rates above (1: as they stand).
    float mouseSensitivity = 1;
    float touchSensitivity = 1;
    /// A further factor while zoomed in (field of view below the reference), on top of the zoom's own
    /// scaling.
    float zoomedSensitivity = 1;
    bool invertY = false;
    MouseAim mouseAim = MouseAim::Look;
};

/// The aim settings of this process: the game writes them, the client's input mapping reads them.
InputSettings& inputSettings();

/// What the game asks of the window: its size in pixels and full screen. The client applies a request once,
/// when its `revision` changes.
struct WindowRequest {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    std::uint64_t revision = 0;
};

/// The part of the desktop a window may take, in pixels: the client sets it when it opens (0 × 0 while no
/// window is open, as headless). Screens offer only window sizes that fit in it.
struct DisplayArea {
    int width = 0;
    int height = 0;
    bool known() const { return width > 0 && height > 0; }
    bool fits(int w, int h) const { return !known() || (w <= width && h <= height); }
};
DisplayArea& displayArea();

/// Asks the client for this window size and mode (taken at the next frame; headless, nothing happens).
void requestWindow(int width, int height, bool fullscreen);
const WindowRequest& windowRequest();

/// Ends each frame's input edges once the frame has read them, so that presses made between frames (a
/// scenario, the autoplay bot, a test) count in the next frame and only in it. Headless runs add it to their
/// runtime; the client starts its frames itself.
class InputFrameEnd final : public System {
public:
    void render() override { gameInput().beginFrame(); }
};

} // namespace qs
