// A gamepad plays the game in a real window (Xvfb, Mesa's software renderer), the game and the client in one
// process: a pad plugged in and out while the game runs (SDL's virtual joystick), and its buttons, sticks and
// triggers as SDL's event queue brings them, through the menus to a panel and a screen, then a mission's
// briefing, aim and shot and pause.

#include "../engine/render/XvfbDisplay.h"

#include "mission/GamePlay.h"
#include "mission/ScoreManager.h"
#include "setup/GameSetup.h"

#include "core/GameObject.h"
#include "core/Runtime.h"
#include "net/Reachability.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/SettingsStore.h"
#include "render/Client.h"
#include "render/Hud.h"
#include "render/InputState.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

// The window's system libraries (Mesa, D-Bus) keep allocations until exit that a leak check would report;
// leaks of the game's own code are checked by the test binaries that open no window.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

struct GamepadTest : ::testing::Test {
    qs::test::XvfbDisplay display{1280, 720};
    std::filesystem::path temp;
    std::unique_ptr<qs::Runtime> rt;
    std::unique_ptr<game::Session> session;
    std::unique_ptr<qs::render::Client> client;

    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start (is the xvfb package installed?)";
        temp = std::filesystem::temp_directory_path() / ("qs-gamepad-" + std::to_string(::getpid()));
        std::filesystem::remove_all(temp);
        qs::folders::setPersistentDataPath(temp.string());
        qs::net::setReachabilityOverride(qs::net::Reachability::LocalNetwork);
        qs::inputBindings() = {};
        qs::hud() = {}; // a mission of the test before may have left it on
        game::registerTypes();
        rt = std::make_unique<qs::Runtime>();
        session = std::make_unique<game::Session>(*rt, qs::Settings::global());
        const std::string data = std::string(QS_SOURCE_DIR) + "/data";
        game::registerScenes(*rt, data);
        ASSERT_TRUE(rt->loadSceneNow("termandcondition"));
        ASSERT_TRUE(rt->loadSceneNow("MainMenu"));
        qs::render::ClientOptions o;
        o.width = 640;
        o.height = 360;
        o.fixedStep = true;
        o.vsync = false;
        o.audio = false;
        o.appDataDir = data;
        client = std::make_unique<qs::render::Client>(*rt);
        ASSERT_TRUE(client->open(o)) << "no window";
        frames(3);
    }
    void TearDown() override {
        client.reset();
        session.reset();
        rt.reset();
        qs::net::clearReachabilityOverride();
        qs::inputBindings() = {};
        std::filesystem::remove_all(temp);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            client->frame();
    }
    /// A button pressed and let go, as a pad's events arrive, and the frames for its click to happen.
    void button(SDL_GameControllerButton b) {
        for (Uint32 type : {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.cbutton.which = 0;
            e.cbutton.button = static_cast<Uint8>(b);
            e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&e);
            frames(1);
        }
        frames(2);
    }
    void axis(SDL_GameControllerAxis a, float value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = 0;
        e.caxis.axis = static_cast<Uint8>(a);
        e.caxis.value = static_cast<Sint16>(value * 32767);
        SDL_PushEvent(&e);
    }
    bool visible(const char* path) {
        qs::GameObject* obj = rt->findByPath(path);
        return obj && obj->activeInHierarchy();
    }
};

TEST_F(GamepadTest, APadPluggedInAndOutIsFollowed) {
    EXPECT_EQ(qs::gameInput().gamepads, 0);
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    frames(2);
    EXPECT_EQ(qs::gameInput().gamepads, 1) << "the pad plugged in is opened";
    // Its own buttons come through SDL's joystick layer: A on the focus clicks it.
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        const int b = pass == 0 ? SDL_CONTROLLER_BUTTON_DPAD_DOWN : SDL_CONTROLLER_BUTTON_A;
        SDL_JoystickSetVirtualButton(stick, b, SDL_PRESSED);
        frames(1);
        SDL_JoystickSetVirtualButton(stick, b, SDL_RELEASED);
        frames(3);
    }
    EXPECT_NE(rt->activeSceneName(), "MainMenu") << "Play, focused first, was clicked by the pad's A";
    SDL_JoystickClose(stick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
    frames(2);
    EXPECT_EQ(qs::gameInput().gamepads, 0) << "the pad pulled out is let go";
}

TEST_F(GamepadTest, TheMenusAndAMissionArePlayedWithAPad) {
    // The d-pad shows the focus on the first button, then moves it down to Settings; A opens the panel, B
    // closes it.
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_NE(client->ui().focusedButton(), nullptr);
    EXPECT_EQ(client->ui().focusedButton()->gameObject().name(), "Play");
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_NE(client->ui().focusedButton(), nullptr);
    EXPECT_EQ(client->ui().focusedButton()->gameObject().name(), "Settings");
    button(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(visible("Canvas/SettingsPanel"));
    // In the panel the stick steps the focus as the d-pad does, and a slider moves right and left.
    axis(SDL_CONTROLLER_AXIS_LEFTY, 1);
    frames(1);
    axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    frames(1);
    ASSERT_NE(client->ui().focusedSlider(), nullptr) << "the first control of the panel, the mouse's slider";
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_GT(qs::SettingsStore::global().getInt("mouseSensitivity"), 100);
    button(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(visible("Canvas/SettingsPanel"));
    // Up to Play and A: the next screen.
    button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(client->ui().focusedButton()->gameObject().name(), "Play");
    button(SDL_CONTROLLER_BUTTON_A);
    EXPECT_NE(rt->activeSceneName(), "MainMenu");

    // A mission: A on the briefing's OK starts it.
    game::chooseLevel(*rt, 1);
    ASSERT_TRUE(rt->loadSceneNow("MyScene"));
    frames(3);
    ASSERT_TRUE(visible("Canvas/Briefing"));
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    button(SDL_CONTROLLER_BUTTON_A);
    ASSERT_FALSE(visible("Canvas/Briefing"));
    ASSERT_TRUE(GamePlay::instance && !GamePlay::instance->IsPause);
    // The right stick turns the aim: to the right, a little way, in half a second.
    qs::GameObject* pivot = rt->findByPath("Player/Pivot");
    ASSERT_NE(pivot, nullptr);
    const float before = pivot->transform().rotation().eulerAngles().y;
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 1);
    frames(30);
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    frames(2);
    const float turned = std::fmod(pivot->transform().rotation().eulerAngles().y - before + 360.0f, 360.0f);
    EXPECT_GT(turned, 20) << "full right stick for half a second turns the aim";
    EXPECT_LT(turned, 120);
    // The right trigger fires one shot.
    ScoreManager* score = ScoreManager::instance.get();
    ASSERT_NE(score, nullptr);
    const int shots = score->shots;
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    frames(2);
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    frames(2);
    EXPECT_EQ(score->shots, shots + 1);
    // Start pauses; over the pause panel Start (or B) resumes.
    button(SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(visible("Canvas/Pause"));
    button(SDL_CONTROLLER_BUTTON_START);
    EXPECT_FALSE(visible("Canvas/Pause"));
    EXPECT_FALSE(GamePlay::instance->IsPause);
}

TEST_F(GamepadTest, TheNextButtonOrKeyIsBoundAndReachesNothingElse) {
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_NE(client->ui().focusedButton(), nullptr);
    EXPECT_EQ(client->ui().focusedButton()->gameObject().name(), "Settings");
    button(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(visible("Canvas/SettingsPanel"));
    auto click = [&](const char* path) {
        qs::GameObject* obj = rt->findByPath(path);
        ASSERT_NE(obj, nullptr) << path;
        obj->getComponent<qs::Button>()->click();
        frames(2);
    };
    click("Canvas/SettingsPanel/Box/Controls");
    ASSERT_TRUE(visible("Canvas/SettingsPanel/Controls"));
    // The pad's B, which would close the panel, binds reload instead.
    click("Canvas/SettingsPanel/Controls/Box/ReloadPad");
    button(SDL_CONTROLLER_BUTTON_B);
    EXPECT_TRUE(visible("Canvas/SettingsPanel/Controls")) << "the press was the panel's alone";
    EXPECT_EQ(qs::inputBindings().actionOfPad(SDL_CONTROLLER_BUTTON_B), "Reload");
    EXPECT_EQ(qs::SettingsStore::global().getInt("padReload"), SDL_CONTROLLER_BUTTON_B);
    // A key the same way: Return binds fire and clicks no button.
    click("Canvas/SettingsPanel/Controls/Box/FireKey");
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_RETURN;
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        SDL_PushEvent(&e);
        frames(1);
    }
    frames(2);
    EXPECT_EQ(qs::inputBindings().actionOfKey(SDLK_RETURN), "Fire1");
    qs::GameObject* label = rt->findByPath("Canvas/SettingsPanel/Controls/Box/FireKey/Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getComponent<qs::Text>()->text, "Return");
    EXPECT_TRUE(visible("Canvas/SettingsPanel/Controls"));
}

} // namespace
