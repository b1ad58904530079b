#pragma once
// The desktop client: a window with the 3D scene, the widgets and the HUD, fed by the keyboard, mouse,
// touch screen and gamepads (SDL's game controllers, plugged in and out while the game runs), and the sound
// device. It hangs off the runtime as a system: its input step reads the
// window's events into the game's input state, its render step draws the frame.
//
// Programs run it with the loop of app/ClientLoop.h; check `displayAvailable()` first.

#include "core/Runtime.h"
#include "render/Hud.h"
#include "render/InputMapper.h"
#include "render/SceneRenderer.h"
#include "render/Screenshot.h"
#include "render/UiRenderer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qs::render {

struct ClientOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    /// Show the window (tests and screenshots may keep it hidden).
    bool visible = true;
    bool vsync = true;
    /// Quit after this many frames (0: run until the player quits).
    std::uint64_t frames = 0;
    /// With `frames`, write the last frame to this PNG file before quitting.
    std::string screenshotPath;
    /// Every frame advances 1/60 s instead of the measured time (repeatable screenshots, benchmarks).
    bool fixedStep = false;
    /// The application data folder: meshes in `<dir>/meshes`, sounds in `<dir>/sounds`.
    std::string appDataDir = "data";
    bool audio = true;
    /// How the scene's edges are smoothed (MSAA where the driver has it, else FXAA).
    AntiAliasing antiAliasing = AntiAliasing::Msaa;
    /// What shows below the horizon where nothing is drawn (unset: the sky's horizon, darkened).
    std::optional<Color> clearColor;
    UiSettings ui;
    InputSettings input;
    /// When set, each frame runs through it, with the measured time, instead of a step of that time (a
    /// recording played back: it steps the runtime itself). False from it ends the run. The window's input
    /// then reaches the widgets (a viewer's click) and closes the window, but is not the game's, unless
    /// `viewerDrives` says that the viewer has the frame (a kill cam opened over a playback).
    std::function<bool(float dt)> drive;
    std::function<bool()> viewerDrives;
};

/// What the last frame cost.
struct ClientFrameStats {
    FrameStats scene;
    /// ImGui's draw commands (the widgets, HUD and scope).
    int uiDrawCalls = 0;
    int drawCalls() const { return scene.drawCalls + uiDrawCalls; }
};

class Client final : public System {
public:
    explicit Client(Runtime& runtime);
    ~Client() override;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    /// Opens the window, the OpenGL context, ImGui and (if asked) the sound device. False, logged, if no
    /// window can be opened.
    bool open(const ClientOptions& options);
    /// Runs one frame of the game (input, simulation, behaviours, drawing). False once the game should end.
    bool frame();

    /// The last drawn frame as a picture (taken before it was shown).
    const Picture& lastPicture() const { return picture_; }
    /// Keep a copy of every frame in `lastPicture` (tests).
    void setCapture(bool capture) { captureEvery_ = capture; }
    const ClientFrameStats& lastStats() const { return stats_; }
    /// The anti-aliasing the scene is drawn with (after the first frame).
    AntiAliasing antiAliasing() const;
    const UiRenderer& ui() const { return *ui_; }
    /// The view the last frame was drawn with.
    const ViewInfo& lastView() const;
    /// The drawable size in pixels: the scene, the widgets and the HUD are drawn and laid out in them, and
    /// the pointer is scaled to them.
    int width() const { return width_; }
    int height() const { return height_; }

    // System
    void input(float unscaledDt) override;
    void render() override;

private:
    void handleEvent(const void* sdlEvent);
    /// A gamepad plugged in or out, a button, a stick or a trigger.
    void gamepadEvent(const void* sdlEvent);
    /// A gamepad button (or a trigger, as `kLeftTrigger` / `kRightTrigger`) went down or up.
    void padButton(int button, bool down);
    /// Once a frame after the events: the right stick aims in the mission; a direction held in the menus
    /// repeats.
    void gamepadFrame(float unscaledDt);
    /// True while the widgets take the gamepad (no mission HUD, or a dialog open).
    bool menuMode() const;
    void toggleFullscreen();
    /// Full screen in the desktop's mode, or back to a window.
    void setFullscreen(bool on);
    /// Whether the window is full screen (in the desktop's mode, or covering the desktop without borders).
    bool fullscreen() const;
    /// After a full-screen request: once the window system shows the window at the desktop's size, done;
    /// if it never does (no window manager), the window covers the desktop itself.
    void checkFullscreen();
    void setAiming(bool aiming);
    /// Whether the aim has the pointer: on the desktop as soon as aiming starts; in a web page once the
    /// browser has granted the pointer lock (it grants it in a later click's handler).
    bool pointerHeld() const;
    /// In a web page, once a frame: the browser takes the pointer lock back by itself (Esc, another tab or
    /// window); the aim then lets the pointer go and the mission pauses, as the desktop's Esc does.
    void followPointerLock();
    void applyWindowRequest();
    /// Reads the window's size and its drawable's (in pixels, more on a HiDPI screen).
    void updateSizes();
    /// The on-screen fire button: on touch screens, and for the mouse with drag to aim, in the mission.
    bool fireButtonShown() const { return hud().visible && (touchUi_ || !mapper_.capturesPointer()); }

    Runtime& runtime_;
    ClientOptions options_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<UiRenderer> ui_;
    InputMapper mapper_;
    Picture picture_;
    ClientFrameStats stats_;
    int width_ = 0, height_ = 0;
    /// Drawable pixels per window unit: pointer positions arrive in window units.
    float pointScaleX_ = 1, pointScaleY_ = 1;
    /// Frames left to see a full-screen request taken; the window covers the desktop itself after them.
    int fullscreenCheck_ = 0;
    static constexpr int kFullscreenCheckFrames = 15;
    bool desktopFill_ = false;
    bool open_ = false;
    bool captureEvery_ = false;
    bool aiming_ = false;
    /// In a web page: the browser granted the pointer lock since aiming started.
    bool lockGranted_ = false;
    bool touchUi_ = false;
    bool mouseOnFireButton_ = false;
    std::uint64_t windowRevision_ = 0;
    bool quit_ = false;
    std::uint64_t framesRun_ = 0;
};

} // namespace qs::render
