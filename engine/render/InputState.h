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
inline constexpr std::string_view kWatchKill = "WatchKill";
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
    /// Gamepads plugged in now (the client follows them as they come and go).
    int gamepads = 0;
    /// What went down this frame, for a screen that waits for a key or a button to bind: the key's code (the
    /// window system's key code, 0 for none) and the gamepad button (`kNoButton` for none).
    int keyPressed = 0;
    int padPressed = -1;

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
    /// Degrees per second of aim with the right stick pushed all the way, at the reference field of view,
    /// the player's factor on it, and the share of the stick's travel that does nothing (a worn stick rests
    /// off centre).
    float stickDegreesPerSecond = 120;
    float stickSensitivity = 1;
    float stickDeadZone = 0.15f;
    /// A further factor while zoomed in (field of view below the reference), on top of the zoom's own
    /// scaling.
    float zoomedSensitivity = 1;
    bool invertY = false;
    MouseAim mouseAim = MouseAim::Look;
};

/// The aim settings of this process: the game writes them, the client's input mapping reads them.
InputSettings& inputSettings();

/// Gamepad "buttons" beyond the controller's own buttons (which keep SDL's numbers, A = 0 ... touchpad =
/// 20): the two triggers, pulled past half way.
inline constexpr int kNoButton = -1;
inline constexpr int kLeftTrigger = 100;
inline constexpr int kRightTrigger = 101;

/// Which key and which gamepad button give each action. Keys are the window system's key codes (SDL's
/// `SDLK_*`: a letter's code is its lower-case character). The mouse keeps its own buttons (left fires,
/// right zooms) and the aim stays on the mouse and the right stick; Escape always closes the dialog on top.
struct InputBindings {
    struct Binding {
        std::string_view action;
        /// Shown in the controls list and the help.
        std::string_view label;
        int key;
        int pad;
    };
    static constexpr int kKeyLeftShift = 0x400000E1;
    static constexpr int kKeyEscape = 27;
    /// The default bindings, in the order the controls list shows them.
    static constexpr Binding kDefaults[] = {
        {actions::kFire1, "Fire", ' ', kRightTrigger},
        {actions::kZoom, "Zoom", 'z', kLeftTrigger},
        {actions::kHoldBreath, "Hold breath", kKeyLeftShift, 9 /* LB */},
        {actions::kRangeFinder, "Range-finder", 'f', 3 /* Y */},
        {actions::kReload, "Reload", 'r', 2 /* X */},
        {actions::kImpactMark, "Impact mark", 'i', 4 /* Back */},
        {actions::kPause, "Pause", kKeyEscape, 6 /* Start */},
        {actions::kWatchKill, "Watch the kill", 'k', 10 /* RB */},
    };
    static constexpr int kCount = static_cast<int>(sizeof kDefaults / sizeof kDefaults[0]);
    Binding bindings[kCount] = {kDefaults[0], kDefaults[1], kDefaults[2], kDefaults[3],
                                kDefaults[4], kDefaults[5], kDefaults[6], kDefaults[7]};

    /// The action of a key or of a gamepad button; empty when none has it.
    std::string_view actionOfKey(int key) const {
        for (const Binding& b : bindings)
            if (b.key == key && key != 0) return b.action;
        return {};
    }
    std::string_view actionOfPad(int button) const {
        for (const Binding& b : bindings)
            if (b.pad == button && button != kNoButton) return b.action;
        return {};
    }
    /// The binding of an action (nullptr if the action has none).
    const Binding* of(std::string_view action) const {
        for (const Binding& b : bindings)
            if (b.action == action) return &b;
        return nullptr;
    }
    /// True while a screen waits for a key or button to bind: the client then hands the next press to it
    /// alone, not to the widgets or the game.
    bool capturing = false;
};

/// The bindings of this process: the game's settings write them, the client reads them at every event.
InputBindings& inputBindings();
/// A key's name as a player reads it ("Space", "F", "Left Shift"); the client names keys as the window system
/// does, headless runs from a short table.
std::string keyName(int key);
/// How the client names keys (SDL's names); unset, the short table.
void setKeyNamer(std::string (*namer)(int key));
/// A gamepad button's name ("A", "LB", "RT", "Start"), "-" for none.
const char* padButtonName(int button);
/// The other way round, for scripts: the code of a key named as the short table names it (a letter or digit,
/// "Space", "Escape", "Return", "Tab", "Left Shift"...), 0 if unknown; of a gamepad button, `kNoButton`.
int keyCode(std::string_view name);
int padButtonCode(std::string_view name);

/// How the screens look: the size of the widgets and the HUD, and the subtitles of sound cues. The game's
/// settings write them; the client reads them every frame.
struct DisplaySettings {
    /// The widgets' and the HUD's size, 0.75 to 2 of what fits the window; the screens grow only as far as
    /// they still fit without overlapping.
    float uiScale = 1;
    /// Show a subtitle for the sound cues (a far shot, a scream, a hit).
    bool subtitles = false;
};
DisplaySettings& displaySettings();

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
