// [SECTION] window and context   [SECTION] frame   [SECTION] events   [SECTION] gamepads

#include "render/Client.h"

#include "audio/AudioClip.h"
#include "audio/AudioDevice.h"
#include "core/Log.h"
#include "platform/Application.h"
#include "render/Hud.h"
#include "render/InputState.h"
#include "render/NativeWindow.h"
#include "render/SceneRenderer.h"
#include "ui/LinkPanel.h"

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#endif
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace qs::render {

namespace {

/// The window's icon from a PNG of the installed data; a missing or bad file leaves the default icon.
void setWindowIcon(SDL_Window* window, const std::string& path) {
    int w = 0, h = 0, channels = 0;
    // The final 4 forces four channels whatever the PNG holds, which is what the 32-bit depth and
    // the row pitch of w * 4 below rely on. An icon 64 pixels wide has rows of 256 bytes.
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        log::warning("client: no window icon at " + path);
        return;
    }
    if (w > 0 && h > 0 && w <= 1024 && h <= 1024) {
        // The surface borrows the pixels instead of copying them, so they may be freed only after
        // the surface is gone. SDL_SetWindowIcon takes its own copy.
        SDL_Surface* icon =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
        if (icon) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        }
    }
    stbi_image_free(pixels);
}

} // namespace

struct Client::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<SceneRenderer> scene = std::make_unique<SceneRenderer>();
    bool imgui = false;
    bool sdlVideo = false;
    bool audioOpened = false;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    // Touch: the finger that aims, the finger on the fire button, and how many fingers are down.
    SDL_FingerID aimFinger = -1;
    SDL_FingerID fireFinger = -1;
    // Fingers on the scope's buttons (hold breath, range-finder).
    SDL_FingerID scopeFinger[2] = {-1, -1};
    int fingers = 0;
    // Gamepads: the open controllers, the sticks and triggers as their last events left them (-1 to 1, y
    // downward; triggers 0 to 1), whether each trigger counts as pulled, and the menu direction held with
    // the time to its next repeat.
    bool sdlPads = false;
    std::vector<SDL_GameController*> pads;
    float leftX = 0, leftY = 0, rightX = 0, rightY = 0;
    bool triggerDown[2] = {false, false};
    int heldDirection = -1;
    int stickDirection = -1;
    float repeatIn = 0;
    // Key releases held back to the next frame: the widgets see a key as pressed only if it is down when
    // the frame starts, so a tap that comes and goes between two frames (a quick finger on a slow frame)
    // would reach nothing.
    std::vector<SDL_Event> heldReleases;
};

namespace {

std::string sdlKeyName(int key) {
    return SDL_GetKeyName(static_cast<SDL_Keycode>(key));
}

/// The menu direction of a d-pad button (0 up, 1 down, 2 left, 3 right), -1 for another button.
int dpadDirection(int button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return 0;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return 1;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return 2;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return 3;
    default:
        return -1;
    }
}

/// The direction a stick points in, past half way; -1 near the centre.
int stickDirection(float x, float y) {
    if (std::max(std::abs(x), std::abs(y)) < 0.5f) return -1;
    if (std::abs(y) >= std::abs(x)) return y < 0 ? 0 : 1;
    return x < 0 ? 2 : 3;
}

constexpr UiRenderer::Nav kDirections[] = {UiRenderer::Nav::Up, UiRenderer::Nav::Down, UiRenderer::Nav::Left,
                                           UiRenderer::Nav::Right};

} // namespace

Client::Client(Runtime& runtime) : runtime_(runtime), impl_(std::make_unique<Impl>()) {}

Client::~Client() {
    if (open_) {
        runtime_.removeSystem(this);
        application::setLinkFailedHandler(nullptr);
        application::setClipboardHook(nullptr);
    }
    if (impl_->context) SDL_GL_MakeCurrent(impl_->window, impl_->context);
    if (impl_->imgui) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    // The scene renderer's buffers belong to the context: free them while it is current.
    impl_->scene.reset();
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    if (impl_->sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (impl_->audioOpened) audio::closeDevice();
    for (SDL_GameController* pad : impl_->pads)
        SDL_GameControllerClose(pad);
    if (impl_->sdlPads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    gameInput().gamepads = 0;
}

// [SECTION] window and context --------------------------------------------------------------------------

AntiAliasing Client::antiAliasing() const {
    return impl_->scene ? impl_->scene->antiAliasing() : AntiAliasing::Off;
}

bool Client::open(const ClientOptions& options) {
    options_ = options;
    inputSettings() = options.input;
    mapper_ = InputMapper(options.input);
    ui_ = std::make_unique<UiRenderer>(options.ui);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log::error(std::string("client: no display: ") + SDL_GetError());
        return false;
    }
    impl_->sdlVideo = true;
    // Gamepads: each one plugged in, now or later, arrives as a device-added event. They are read when the
    // window is not in front too (a player may look at another window while holding the pad).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        impl_->sdlPads = true;
    else
        log::warning(std::string("client: no gamepads: ") + SDL_GetError());
    setKeyNamer(&sdlKeyName);
#ifdef __EMSCRIPTEN__
    // In a web page: WebGL 2, which is OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
#ifdef __EMSCRIPTEN__
    // In a web page the window is the browser's: the canvas takes the whole of it, whatever size the settings
    // ask, and follows it when it changes (SDL resizes a resizable canvas with the page).
    const int width = EM_ASM_INT({ return window.innerWidth; });
    const int height = EM_ASM_INT({ return window.innerHeight; });
#else
    const int width = options.width, height = options.height;
#endif
    // A size kept from a larger display opens no larger than this one can show.
    int maxW = 8192, maxH = 8192;
    if (SDL_Rect usable{}; SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
        maxW = std::max(usable.w, 64), maxH = std::max(usable.h, 64);
    impl_->window = SDL_CreateWindow("Quiverstone", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     std::clamp(width, 64, maxW), std::clamp(height, 64, maxH), flags);
    if (!impl_->window) {
        log::error(std::string("client: cannot open the window: ") + SDL_GetError());
        return false;
    }
    setWindowIcon(impl_->window, options.appDataDir + "/icon.png");
    // What a window may take of the desktop: the screens offer no larger size.
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(impl_->window), 0), &usable) == 0)
        displayArea() = {usable.w, usable.h};
    impl_->context = SDL_GL_CreateContext(impl_->window);
    if (!impl_->context) {
#ifdef __EMSCRIPTEN__
        log::error(std::string("client: no WebGL 2 context: ") + SDL_GetError());
#else
        log::error(std::string("client: no OpenGL 3.3 context: ") + SDL_GetError());
#endif
        return false;
    }
    if (options.fullscreen)
        fullscreenCheck_ = windowManagerRunning(impl_->window) ? kFullscreenCheckFrames : 1;
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    SDL_GL_SetSwapInterval(options.vsync && !options.fixedStep ? 1 : 0);

    std::string err;
    impl_->scene->setMeshFolder(options.appDataDir + "/meshes");
    impl_->scene->setScopeFieldOfView(options.ui.scopeFieldOfView);
    impl_->scene->setAntiAliasing(options.antiAliasing);
    impl_->scene->setClearColor(options.clearColor);
    if (!impl_->scene->init(err)) {
        log::error("client: shaders do not build: " + err);
        return false;
    }

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    impl_->imgui = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // no imgui.ini in whatever folder the game was started from
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ui_->loadFonts();
    // Sprites are pictures in <application data>/sprites/<name>.png.
    ui_->setSprites([impl = impl_.get(), folder = options.appDataDir + "/sprites"](const std::string& name) {
        if (!impl->scene || !SceneRenderer::validMeshName(name)) return std::uintptr_t{0};
        return static_cast<std::uintptr_t>(impl->scene->picture(folder + "/" + name + ".png"));
    });
    ImGui_ImplSDL2_InitForOpenGL(impl_->window, impl_->context);
    ImGui_ImplOpenGL3_Init(epoxy_is_desktop_gl() ? "#version 330 core" : "#version 300 es");

    audio::setSoundFolder(options.appDataDir + "/sounds");
    if (options.audio) impl_->audioOpened = audio::openDevice();

    updateSizes();
    windowRevision_ = windowRequest().revision;
    // A link the desktop cannot open is shown with a copy button; the copy goes to the desktop's clipboard.
    application::setLinkFailedHandler(
        [&runtime = runtime_](const std::string& url) { ui::showLinkPanel(runtime, url); });
    application::setClipboardHook([](const std::string& text) {
        if (SDL_SetClipboardText(text.c_str()) != 0)
            log::warning(std::string("client: clipboard not set: ") + SDL_GetError());
    });
    runtime_.addSystem(this);
    open_ = true;
    log::info(std::string("client: window open, ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) +
              ", " + reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return true;
}

void Client::updateSizes() {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    SDL_GL_GetDrawableSize(impl_->window, &width_, &height_);
    pointScaleX_ = w > 0 ? static_cast<float>(width_) / static_cast<float>(w) : 1.0f;
    pointScaleY_ = h > 0 ? static_cast<float>(height_) / static_cast<float>(h) : 1.0f;
}

void Client::applyWindowRequest() {
#ifdef __EMSCRIPTEN__
    // The page's window is the browser's (see open): the canvas follows its size. SDL itself follows only a
    // canvas sized by the page's style sheet, which a canvas sized in pixels (a sharp picture) is not.
    if (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) return;
    const int pageW = EM_ASM_INT({ return window.innerWidth; });
    const int pageH = EM_ASM_INT({ return window.innerHeight; });
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    if (pageW > 0 && pageH > 0 && (pageW != w || pageH != h)) {
        SDL_SetWindowSize(impl_->window, pageW, pageH);
        updateSizes();
    }
    return;
#endif
    const WindowRequest& request = windowRequest();
    if (request.revision == windowRevision_) return;
    windowRevision_ = request.revision;
    setFullscreen(request.fullscreen);
    if (!request.fullscreen) {
        // Never larger than the desktop can show.
        const DisplayArea& area = displayArea();
        const int maxW = area.known() ? area.width : 8192, maxH = area.known() ? area.height : 8192;
        SDL_SetWindowSize(impl_->window, std::clamp(request.width, 64, std::max(maxW, 64)),
                          std::clamp(request.height, 64, std::max(maxH, 64)));
        SDL_SetWindowPosition(impl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

bool Client::fullscreen() const {
    return desktopFill_ || (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Client::setFullscreen(bool on) {
    if (desktopFill_) {
        SDL_SetWindowBordered(impl_->window, SDL_TRUE);
        desktopFill_ = false;
    }
    SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    fullscreenCheck_ = on ? kFullscreenCheckFrames : 0;
    // Without a window manager nobody takes the request: cover the desktop at once.
    if (on && !windowManagerRunning(impl_->window)) {
        fullscreenCheck_ = 1;
        checkFullscreen();
    }
}

void Client::checkFullscreen() {
    int w = 0, h = 0;
    SDL_Rect bounds{};
    if (!nativeWindowSize(impl_->window, w, h) ||
        SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(impl_->window), 0), &bounds) != 0) {
        fullscreenCheck_ = 0;
        return;
    }
    if (w == bounds.w && h == bounds.h) {
        fullscreenCheck_ = 0; // the window manager made it full screen
        return;
    }
    if (--fullscreenCheck_ > 0) return;
    // Nothing took the request (no window manager): SDL now believes in a desktop-sized window that the
    // window system never made, so drawing and clicks would disagree. A borderless window over the whole
    // desktop is full screen in all but name.
    log::info("client: full screen not taken by the desktop; the window covers it instead");
    SDL_SetWindowFullscreen(impl_->window, 0);
    SDL_SetWindowBordered(impl_->window, SDL_FALSE);
    SDL_SetWindowPosition(impl_->window, bounds.x, bounds.y);
    SDL_SetWindowSize(impl_->window, bounds.w, bounds.h);
    desktopFill_ = true;
}

void Client::toggleFullscreen() {
    const bool full = fullscreen();
    setFullscreen(!full);
    if (full) {
        SDL_SetWindowSize(impl_->window, std::max(windowRequest().width, 64),
                          std::max(windowRequest().height, 64));
        SDL_SetWindowPosition(impl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

void Client::setAiming(bool aiming) {
    if (aiming == aiming_) return;
    aiming_ = aiming;
    lockGranted_ = false;
    SDL_SetRelativeMouseMode(aiming ? SDL_TRUE : SDL_FALSE);
}

bool Client::pointerHeld() const {
#ifdef __EMSCRIPTEN__
    EmscriptenPointerlockChangeEvent lock{};
    return aiming_ && emscripten_get_pointerlock_status(&lock) == EMSCRIPTEN_RESULT_SUCCESS && lock.isActive;
#else
    return aiming_;
#endif
}

void Client::followPointerLock() {
#ifdef __EMSCRIPTEN__
    if (!aiming_) return;
    if (pointerHeld()) {
        lockGranted_ = true;
    } else if (lockGranted_) {
        log::info("client: the browser took the pointer back");
        setAiming(false);
        if (hud().visible && !ui_->modalOpen()) gameInput().tap(actions::kPause);
    }
#endif
}

// [SECTION] frame ----------------------------------------------------------------------------------------

bool Client::frame() {
    if (!open_) return false;
    auto now = std::chrono::steady_clock::now();
    float dt = std::chrono::duration<float>(now - impl_->last).count();
    impl_->last = now;
    // A stall (a breakpoint, a dragged window) must not become one huge step.
    dt = options_.fixedStep ? 1.0f / 60.0f : std::clamp(dt, 0.0f, 0.1f);
    if (options_.drive) {
        if (!options_.drive(dt)) quit_ = true;
    } else {
        runtime_.step(dt);
    }
    ++framesRun_;
    if (options_.frames && framesRun_ >= options_.frames) quit_ = true;
    return !quit_ && !runtime_.quitRequested();
}

const ViewInfo& Client::lastView() const {
    return impl_->scene->lastView();
}

void Client::input(float unscaledDt) {
    if (options_.drive && !(options_.viewerDrives && options_.viewerDrives())) {
        // The frame's input is the recording's: the window is watched, not played. The viewer's pointer
        // reaches the widgets only.
        hud().tick(unscaledDt);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE))
                quit_ = true;
            if (e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)
                ImGui_ImplSDL2_ProcessEvent(&e);
            if (e.type == SDL_WINDOWEVENT &&
                (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
                updateSizes();
        }
        return;
    }
    InputState& state = gameInput();
    state.beginFrame();
    hud().tick(unscaledDt);
    // The player's settings apply at once: the aim from this frame's events on, the window now.
    mapper_.setSettings(inputSettings());
    if (!mapper_.capturesPointer()) setAiming(false);
    applyWindowRequest();
    if (fullscreenCheck_ > 0) checkFullscreen();
    std::vector<SDL_Event> held;
    held.swap(impl_->heldReleases);
    for (const SDL_Event& release : held)
        handleEvent(&release);
    std::vector<SDL_Keycode> wentDown;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_KEYDOWN && !e.key.repeat) wentDown.push_back(e.key.keysym.sym);
        if (e.type == SDL_KEYUP &&
            std::find(wentDown.begin(), wentDown.end(), e.key.keysym.sym) != wentDown.end()) {
            impl_->heldReleases.push_back(e);
            continue;
        }
        handleEvent(&e);
    }
    followPointerLock();
    gamepadFrame(unscaledDt);
    // Menus and panels need the pointer: aiming ends when the mission's HUD goes or a dialog opens.
    if (aiming_ && (!hud().visible || ui_->modalOpen())) setAiming(false);
}

void Client::render() {
    if (!open_) return;
    updateSizes();
    stats_ = {};
    stats_.scene = impl_->scene->draw(runtime_, width_, height_);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The widgets and the HUD are laid out in the drawable's pixels, as the scene is (on a HiDPI screen
    // there are more of them than window units): the pointer is scaled to them.
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width_), static_cast<float>(height_));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    if (ImGui::IsMousePosValid(&io.MousePos))
        io.MousePos = ImVec2(io.MousePos.x * pointScaleX_, io.MousePos.y * pointScaleY_);
    ImGui::NewFrame();
    ui_->draw(runtime_, width_, height_, hud(), impl_->scene->lastView(), fireButtonShown());
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    for (int i = 0; data && i < data->CmdListsCount; ++i)
        stats_.uiDrawCalls += data->CmdLists[i]->CmdBuffer.Size;
    glViewport(0, 0, width_, height_);
    ImGui_ImplOpenGL3_RenderDrawData(data);

    bool last = options_.frames && framesRun_ + 1 >= options_.frames;
    if (captureEvery_ || (last && !options_.screenshotPath.empty()))
        picture_ = readFramebuffer(width_, height_);
    SDL_GL_SwapWindow(impl_->window);
}

// [SECTION] events ---------------------------------------------------------------------------------------

void Client::handleEvent(const void* raw) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    InputState& state = gameInput();
    bool modal = ui_->modalOpen();
    if (modal) setAiming(false);
    bool fromTouch =
        (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION) &&
        e.button.which == SDL_TOUCH_MOUSEID;
    // While aiming the pointer belongs to the 3D view: the widgets do not see its clicks.
    bool mouseEvent =
        e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEWHEEL;
    // While a screen waits for a key to bind, the key is its alone: the widgets never see it (Enter would
    // click the focused button again, Escape close the dialog).
    const bool keyEvent = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
    if (!(aiming_ && mouseEvent) && !(keyEvent && inputBindings().capturing)) ImGui_ImplSDL2_ProcessEvent(&e);
    // A dialog takes every press; otherwise a press belongs to the widgets if it lands on one where they
    // were last drawn (the pointer may have moved since the last frame's layout).
    bool uiMouse = !aiming_ && ui_->wantsPointer();
    // The pointer in the drawable's pixels, where the widgets and the HUD are laid out.
    const bool buttonEvent = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP;
    const float pointerX = e.type == SDL_MOUSEMOTION ? static_cast<float>(e.motion.x) * pointScaleX_
                           : buttonEvent             ? static_cast<float>(e.button.x) * pointScaleX_
                                                     : 0.0f;
    const float pointerY = e.type == SDL_MOUSEMOTION ? static_cast<float>(e.motion.y) * pointScaleY_
                           : buttonEvent             ? static_cast<float>(e.button.y) * pointScaleY_
                                                     : 0.0f;
    if (!aiming_ && e.type == SDL_MOUSEBUTTONDOWN) uiMouse = modal || ui_->takesPointerAt(pointerX, pointerY);
    bool uiKeyboard = ImGui::GetIO().WantCaptureKeyboard || modal;
    float fov = impl_->scene->lastView().fieldOfView;

    switch (e.type) {
    case SDL_QUIT:
        runtime_.requestQuit();
        quit_ = true;
        break;
    case SDL_WINDOWEVENT:
        // Every change of size (the player's, full screen, a move to a screen of another density) is
        // measured again before anything reads a pointer position against it.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
            updateSizes();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            mapper_.focusLost(state);
            setAiming(false);
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN;
        if (down && e.key.repeat) break;
        SDL_Keycode k = e.key.keysym.sym;
        if (inputBindings().capturing) {
            if (down) state.keyPressed = static_cast<int>(k);
            break;
        }
        if (k == SDLK_F11 && down) toggleFullscreen();
        if (k == SDLK_ESCAPE && down) setAiming(false);
        // Outside the mission only the pause key reaches the game (Space and the arrows work the widgets).
        std::string_view action = inputBindings().actionOfKey(static_cast<int>(k));
        if (down && !hud().visible && action != actions::kPause) break;
        mapper_.action(state, action, down, uiKeyboard);
        break;
    }
    case SDL_MOUSEMOTION:
        state.pointerX = pointerX;
        state.pointerY = pointerY;
        state.pointerInside = true;
        if (!fromTouch)
            mapper_.mouseMotion(state, static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel),
                                fov, pointerHeld());
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (fromTouch) break; // touches are handled as fingers below
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        MouseButton b = e.button.button == SDL_BUTTON_LEFT    ? MouseButton::Left
                        : e.button.button == SDL_BUTTON_RIGHT ? MouseButton::Right
                                                              : MouseButton::Middle;
        // Drag to aim: the on-screen fire button fires with the mouse too.
        if (b == MouseButton::Left && fireButtonShown() && !touchUi_) {
            float cx, cy, r;
            UiRenderer::fireButtonCircle(width_, height_, cx, cy, r);
            const float x = pointerX, y = pointerY;
            if (down && !uiMouse && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
                mouseOnFireButton_ = true;
                mapper_.fireButton(state, true);
                break;
            }
            if (!down && mouseOnFireButton_) {
                mouseOnFireButton_ = false;
                mapper_.fireButton(state, false);
                break;
            }
        }
        // Mouse look: in the mission, the first click on the 3D view takes the pointer for aiming and does
        // not fire.
        if (down && b == MouseButton::Left && !aiming_ && hud().visible && !uiMouse &&
            mapper_.capturesPointer()) {
            setAiming(true);
            break;
        }
        // In a web page the browser grants the lock in a click's own handler, and SDL asks again in each
        // click's until it has it: a click before then takes the pointer too, and does not fire.
        if (b == MouseButton::Left && aiming_ && !pointerHeld()) break;
        mapper_.mouseButton(state, b, down, uiMouse);
        break;
    }
    case SDL_MOUSEWHEEL:
        mapper_.wheel(state, static_cast<float>(e.wheel.y), uiMouse);
        break;
    case SDL_FINGERDOWN: {
        touchUi_ = true;
        ++impl_->fingers;
        float x = e.tfinger.x * static_cast<float>(width_), y = e.tfinger.y * static_cast<float>(height_);
        float cx, cy, r;
        UiRenderer::fireButtonCircle(width_, height_, cx, cy, r);
        int scopeButton = -1;
        for (int i = 0; i < 2 && hud().visible && !modal; ++i) {
            float bx, by, br;
            UiRenderer::scopeButtonCircle(i, width_, height_, bx, by, br);
            if ((x - bx) * (x - bx) + (y - by) * (y - by) <= br * br) scopeButton = i;
        }
        if (hud().visible && !modal && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
            impl_->fireFinger = e.tfinger.fingerId;
            mapper_.fireButton(state, true);
        } else if (scopeButton >= 0) {
            impl_->scopeFinger[scopeButton] = e.tfinger.fingerId;
            mapper_.touchButton(state, scopeButton == 0 ? actions::kHoldBreath : actions::kRangeFinder, true);
        } else if (impl_->aimFinger < 0 && !ui_->takesPointerAt(x, y)) {
            impl_->aimFinger = e.tfinger.fingerId;
        }
        break;
    }
    case SDL_FINGERMOTION:
        // One finger aims; with a second one down the gesture is a pinch.
        if (e.tfinger.fingerId == impl_->aimFinger && impl_->fingers - (impl_->fireFinger >= 0) -
                                                              (impl_->scopeFinger[0] >= 0) -
                                                              (impl_->scopeFinger[1] >= 0) ==
                                                          1) {
            float aspect = static_cast<float>(width_) / static_cast<float>(std::max(height_, 1));
            mapper_.touchDrag(state, e.tfinger.dx * aspect, e.tfinger.dy, fov);
        }
        break;
    case SDL_FINGERUP:
        impl_->fingers = std::max(impl_->fingers - 1, 0);
        if (e.tfinger.fingerId == impl_->fireFinger) {
            impl_->fireFinger = -1;
            mapper_.fireButton(state, false);
        }
        for (int i = 0; i < 2; ++i)
            if (e.tfinger.fingerId == impl_->scopeFinger[i]) {
                impl_->scopeFinger[i] = -1;
                mapper_.touchButton(state, i == 0 ? actions::kHoldBreath : actions::kRangeFinder, false);
            }
        if (e.tfinger.fingerId == impl_->aimFinger) impl_->aimFinger = -1;
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        gamepadEvent(&e);
        break;
    case SDL_MULTIGESTURE:
        if (e.mgesture.numFingers == 2 && impl_->fireFinger < 0) mapper_.pinch(state, e.mgesture.dDist);
        break;
    default:
        break;
    }
}

// [SECTION] gamepads --------------------------------------------------------------------------------------

bool Client::menuMode() const {
    return !hud().visible || ui_->modalOpen();
}

void Client::gamepadEvent(const void* raw) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    InputState& state = gameInput();
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        // `which` is the device index here, the instance id in every other controller event.
        SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
        if (!pad) {
            log::warning(std::string("client: a gamepad cannot be opened: ") + SDL_GetError());
            break;
        }
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        for (SDL_GameController* open : impl_->pads)
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(open)) == id) {
                SDL_GameControllerClose(pad); // opened at start and announced again
                pad = nullptr;
                break;
            }
        if (!pad) break;
        impl_->pads.push_back(pad);
        const char* name = SDL_GameControllerName(pad);
        log::info(std::string("client: gamepad connected: ") + (name ? name : "unnamed"));
        break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        auto& pads = impl_->pads;
        for (auto it = pads.begin(); it != pads.end(); ++it)
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
                SDL_GameControllerClose(*it);
                pads.erase(it);
                log::info("client: gamepad disconnected");
                break;
            }
        // What the pad held lets go: no shot or zoom stays down when its pad is pulled out.
        impl_->leftX = impl_->leftY = impl_->rightX = impl_->rightY = 0;
        impl_->heldDirection = impl_->stickDirection = -1;
        for (int i = 0; i < 2; ++i)
            if (impl_->triggerDown[i]) {
                impl_->triggerDown[i] = false;
                padButton(i == 0 ? kLeftTrigger : kRightTrigger, false);
            }
        for (const InputBindings::Binding& b : inputBindings().bindings)
            if (state.held(b.action)) mapper_.action(state, b.action, false, false);
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        padButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_CONTROLLERAXISMOTION: {
        const float v = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
        switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            impl_->leftX = v;
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            impl_->leftY = v;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            impl_->rightX = v;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            impl_->rightY = v;
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
            // A trigger is a button pulled past half way, let go below a third (no chatter at the edge).
            const int i = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : 1;
            const bool down = impl_->triggerDown[i] ? v > 0.33f : v > 0.5f;
            if (down != impl_->triggerDown[i]) {
                impl_->triggerDown[i] = down;
                padButton(i == 0 ? kLeftTrigger : kRightTrigger, down);
            }
            break;
        }
        default:
            break;
        }
        // The left stick steps through the menus as the d-pad does.
        const int direction = stickDirection(impl_->leftX, impl_->leftY);
        if (direction != impl_->stickDirection) {
            impl_->stickDirection = direction;
            if (direction >= 0 && menuMode()) {
                ui_->navigate(kDirections[direction]);
                impl_->heldDirection = direction;
                impl_->repeatIn = 0.4f;
            } else if (direction < 0) {
                impl_->heldDirection = -1;
            }
        }
        break;
    }
    default:
        break;
    }
    state.gamepads = static_cast<int>(impl_->pads.size());
}

void Client::padButton(int button, bool down) {
    InputState& state = gameInput();
    if (inputBindings().capturing) {
        if (down) state.padPressed = button;
        return;
    }
    std::string_view action = inputBindings().actionOfPad(button);
    if (!down) {
        // Releases always reach the game, so nothing stays held after a dialog opened over it.
        mapper_.action(state, action, false, false);
        if (dpadDirection(button) == impl_->heldDirection) impl_->heldDirection = -1;
        return;
    }
    if (menuMode()) {
        // Menus: the d-pad moves the focus, A clicks, B backs out; the pause button still pauses (and, over
        // the pause panel, its cancel resumes).
        if (int d = dpadDirection(button); d >= 0) {
            ui_->navigate(kDirections[d]);
            impl_->heldDirection = d;
            impl_->repeatIn = 0.4f;
        } else if (button == SDL_CONTROLLER_BUTTON_A) {
            ui_->navigate(UiRenderer::Nav::Activate);
        } else if (button == SDL_CONTROLLER_BUTTON_B || (action == actions::kPause && ui_->modalOpen())) {
            ui_->navigate(UiRenderer::Nav::Back);
        } else if (action == actions::kPause) {
            mapper_.action(state, action, true, false);
        }
        return;
    }
    // The mission: bound buttons act; the d-pad's up and down step the zoom when nothing is bound to them.
    if (!action.empty())
        mapper_.action(state, action, true, false);
    else if (button == SDL_CONTROLLER_BUTTON_DPAD_UP)
        state.zoomDelta += 1;
    else if (button == SDL_CONTROLLER_BUTTON_DPAD_DOWN)
        state.zoomDelta -= 1;
}

void Client::gamepadFrame(float unscaledDt) {
    if (impl_->pads.empty() && impl_->rightX == 0 && impl_->rightY == 0 && impl_->heldDirection < 0) return;
    if (!menuMode()) {
        mapper_.stick(gameInput(), impl_->rightX, impl_->rightY, unscaledDt,
                      impl_->scene->lastView().fieldOfView);
        impl_->heldDirection = -1;
        return;
    }
    // A direction held in the menus repeats, first after 0.4 s, then every 0.15 s.
    if (impl_->heldDirection < 0) return;
    impl_->repeatIn -= unscaledDt;
    if (impl_->repeatIn <= 0) {
        ui_->navigate(kDirections[impl_->heldDirection]);
        impl_->repeatIn = 0.15f;
    }
}

// [SECTION] entry point ----------------------------------------------------------------------------------

} // namespace qs::render
