// The game's screens in a real window (Xvfb, Mesa's software renderer), the game and the client in one
// process, clicked as a player clicks them: a stand-in ad drawn as its panel over the scene until its close
// button is clicked, the dialog of a link the desktop cannot open, and buttons clicked where they are drawn
// after every resize of the window.

#include "../engine/render/XvfbDisplay.h"

#include "ads/AdmobManagerInt.h"
#include "ads/Datamanager.h"
#include "setup/GameSetup.h"

#include "ads/AdDisplay.h"
#include "ads/AdStandIns.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "net/Reachability.h"
#include "platform/Application.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "render/Client.h"
#include "render/InputState.h"
#include "render/NativeWindow.h"
#include "support/TempFolder.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

// The window's system libraries (Mesa, D-Bus) keep allocations until exit that a leak check would report;
// leaks of the game's own code are checked by the test binaries that open no window.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new qs::test::ProgramDisplay(2560, 1440));

void push(Uint32 type, const std::function<void(SDL_Event&)>& fill) {
    SDL_Event e{};
    e.type = type;
    fill(e);
    SDL_PushEvent(&e);
}

/// The game on its real scenes in a window of 640 × 360 (online, ads on the stand-ins' defaults).
class ScreensWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qs::test::programDisplay() && qs::test::programDisplay()->ok())
            << "Xvfb did not start (is the xvfb package installed?)";
        qs::log::setQuiet(true);
        temp = std::filesystem::temp_directory_path() / ("qs-screens-" + std::to_string(::getpid()));
        std::filesystem::remove_all(temp);
        qs::folders::setPersistentDataPath(temp.string());
        qs::net::setReachabilityOverride(qs::net::Reachability::LocalNetwork);
        qs::application::setHeadless(false);
        qs::kit::resetAdStandIns();
        game::registerTypes();
        rt = std::make_unique<qs::Runtime>();
        session = std::make_unique<game::Session>(*rt, qs::Settings::global());
        game::registerScenes(*rt, std::string(QS_SOURCE_DIR) + "/data");
        // As the program does in the window: the player closes each ad.
        qs::kit::AdDisplay::get().setAutoCloseSeconds(-1);
        ASSERT_TRUE(rt->loadSceneNow("termandcondition"));
        qs::render::ClientOptions o;
        o.width = 640;
        o.height = 360;
        o.fixedStep = true;
        o.vsync = false;
        o.audio = false;
        o.appDataDir = std::string(QS_SOURCE_DIR) + "/data";
        client = std::make_unique<qs::render::Client>(*rt);
        ASSERT_TRUE(client->open(o));
        client->setCapture(true);
        window = SDL_GL_GetCurrentWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        client.reset();
        session.reset();
        rt.reset();
        qs::kit::resetAdStandIns();
        qs::net::clearReachabilityOverride();
        qs::application::setHeadless(false);
        std::filesystem::remove_all(temp);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            client->frame();
    }
    /// Where the last frame drew the object, or null.
    const qs::WidgetRect* drawn(const std::string& path) {
        qs::GameObject* obj = rt->findByPath(path);
        for (const qs::WidgetRect& r : client->ui().lastLayout())
            if (obj && r.object.get() == obj) return &r;
        return nullptr;
    }
    /// A left click in the middle of where the object was drawn, as the player's mouse makes it; then the
    /// frames for it to take effect. False if the object was not drawn.
    bool clickOn(const std::string& path) {
        const qs::WidgetRect* r = drawn(path);
        if (!r) return false;
        // Drawn in the window's own units (the drawable's pixels may be more on a HiDPI screen).
        const int x = static_cast<int>((r->x0 + r->x1) / 2), y = static_cast<int>((r->y0 + r->y1) / 2);
        SDL_WarpMouseInWindow(window, x, y);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
            push(type, [&](SDL_Event& e) {
                e.button.button = SDL_BUTTON_LEFT;
                e.button.which = 0;
                e.button.x = x;
                e.button.y = y;
                e.button.windowID = SDL_GetWindowID(window);
            });
        frames(4);
        return true;
    }
    bool visible(const std::string& path) {
        qs::GameObject* obj = rt->findByPath(path);
        return obj && obj->activeInHierarchy();
    }

    std::filesystem::path temp;
    std::unique_ptr<qs::Runtime> rt;
    std::unique_ptr<game::Session> session;
    std::unique_ptr<qs::render::Client> client;
    SDL_Window* window = nullptr;
};

/// Share of the pixels of a box (pixels) within `tolerance` of a colour (0 to 255 a channel).
double shareOf(const qs::Picture& p, int x0, int y0, int x1, int y1, int r, int g, int b, int tolerance = 6) {
    int hits = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const std::uint32_t c = p.pixel(x, y);
            const int pr = static_cast<int>(c >> 24), pg = static_cast<int>((c >> 16) & 0xff),
                      pb = static_cast<int>((c >> 8) & 0xff);
            if (std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance &&
                std::abs(pb - b) <= tolerance)
                ++hits;
        }
    return n ? static_cast<double>(hits) / n : 0;
}

TEST_F(ScreensWindow, AStandInAdIsDrawnOverTheSceneUntilThePlayerClosesIt) {
    // Ads on, as the configuration answer turns them: the AdMob interstitial loads in a second.
    frames(1);
    Datamanager::isads(1);
    frames(90);
    const qs::Picture before = client->lastPicture();
    ASSERT_TRUE(AdmobManagerInt::Instance());
    AdmobManagerInt::Instance()->ShowAd();
    frames(2);
    ASSERT_TRUE(qs::kit::AdDisplay::get().adOnScreen());
    const qs::Picture ad = client->lastPicture();
    ASSERT_EQ(ad.width, 640);
    // The panel covers the whole window: the ad's backdrop at the edges (the 16:9 window leaves none of the
    // first screen showing), its face in the middle with who it is from in white letters, a countdown, and
    // no close button yet (the top right corner is the face's colour).
    EXPECT_GT(shareOf(ad, 0, 0, 640, 360, 26, 36, 56, 3) + shareOf(ad, 0, 0, 640, 360, 13, 18, 28, 3), 0.85)
        << "the ad's panel does not cover the window";
    EXPECT_LT(shareOf(before, 0, 0, 640, 360, 26, 36, 56, 3), 0.2) << "the first screen looks like the ad";
    EXPECT_GT(shareOf(ad, 100, 120, 540, 160, 255, 255, 255, 40), 0.03) << "no \"An ad from AdMob\"";
    EXPECT_GT(shareOf(ad, 540, 15, 610, 45, 26, 36, 56, 3), 0.95) << "a close button before its time";
    EXPECT_EQ(rt->findByPath("AdPanel/Ad/Countdown")->getComponent<qs::Text>()->text, "Close in 3");

    // A click where the ad's close button will be does nothing yet; the first screen behind takes nothing.
    EXPECT_FALSE(clickOn("AdPanel/Ad/Close"));
    frames(3 * 60);
    ASSERT_NE(drawn("AdPanel/Ad/Close"), nullptr) << "no close button after the countdown";
    EXPECT_GT(shareOf(client->lastPicture(), 540, 15, 610, 45, 217, 77, 64, 40), 0.3)
        << "the close button is not drawn in its corner";
    qs::LogCapture log;
    EXPECT_TRUE(clickOn("AdPanel/Ad/Close"));
    EXPECT_TRUE(log.contains("HandleAdClosed event received"));
    EXPECT_FALSE(qs::kit::AdDisplay::get().adOnScreen());
    frames(1);
    EXPECT_LT(shareOf(client->lastPicture(), 0, 0, 640, 360, 26, 36, 56, 3), 0.2) << "the ad is still drawn";
}

TEST_F(ScreensWindow, ALinkTheDesktopCannotOpenShowsItsAddressWithACopyButton) {
    // An xdg-open that ends as it does where no browser is installed.
    qs::test::TempFolder dir;
    const std::string script = dir.write("bin/xdg-open", "#!/bin/sh\nexit 3\n");
    ::chmod(script.c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", (dir.path() + "/bin").c_str(), 1);
    const std::string url = "https://play.google.com/store/apps/details?id=com.quiverstone.sniper&referrer="
                            "utm_source%3Dquiverstone%26utm_medium%3Dmenu%26utm_campaign%3Drate";
    EXPECT_TRUE(qs::application::openUrl(url));
    for (int i = 0; i < 300 && !visible("LinkPanel/Box"); ++i)
        frames(1);
    ::setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(visible("LinkPanel/Box")) << "no dialog for the link";
    frames(1);
    EXPECT_EQ(rt->findByPath("LinkPanel/Box/Address")->getComponent<qs::Text>()->text, url);
    // The long address wraps inside the dialog.
    const qs::WidgetRect* box = drawn("LinkPanel/Box");
    ASSERT_NE(box, nullptr);
    for (const qs::DrawnWidget& d : client->ui().lastDrawn())
        if (d.object.get() == rt->findByPath("LinkPanel/Box/Address")) {
            EXPECT_GE(d.x0, box->x0);
            EXPECT_LE(d.x1, box->x1);
        }

    SDL_SetClipboardText("");
    EXPECT_TRUE(clickOn("LinkPanel/Box/Copy"));
    char* copied = SDL_GetClipboardText();
    EXPECT_EQ(std::string(copied ? copied : ""), url);
    SDL_free(copied);
    EXPECT_EQ(rt->findByPath("LinkPanel/Box/Copy/Label")->getComponent<qs::Text>()->text, "Copied");
    EXPECT_TRUE(clickOn("LinkPanel/Box/Close"));
    frames(1);
    EXPECT_EQ(rt->findByPath("LinkPanel"), nullptr);
}

TEST_F(ScreensWindow, AfterEveryResizeAButtonOfTheMainMenuIsClickedWhereItIsDrawn) {
    ASSERT_TRUE(rt->loadSceneNow("MainMenu"));
    frames(2);
    // The window sizes players have, the largest the display's own.
    // Full screen (the display is 2560 x 1440, and no window manager runs on it: the window covers the
    // desktop itself), then a window again.
    struct Size {
        int w, h;
        bool full;
    };
    const Size sizes[] = {{800, 600, false},  {1280, 720, false},  {2560, 1080, false},
                          {1024, 640, false}, {2560, 1440, false}, {2560, 1440, true},
                          {800, 600, false},  {2560, 1440, true},  {1280, 720, false}};
    for (const Size& s : sizes) {
        const int size[2] = {s.w, s.h};
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]) +
                     (s.full ? ", full screen" : ""));
        qs::requestWindow(s.full ? 1280 : s.w, s.full ? 720 : s.h, s.full);
        for (int i = 0; i < 90 && (client->width() != size[0] || client->height() != size[1]); ++i)
            frames(1);
        ASSERT_EQ(client->width(), size[0]);
        ASSERT_EQ(client->height(), size[1]);
        frames(1);
        ASSERT_EQ(client->lastPicture().width, size[0]) << "drawn at another size";
        int nativeW = 0, nativeH = 0;
        SDL_Window* w = window;
        ASSERT_TRUE(qs::render::nativeWindowSize(w, nativeW, nativeH));
        EXPECT_EQ(nativeW, size[0]) << "the window system shows the window at another size";
        EXPECT_EQ(nativeH, size[1]);
        ASSERT_FALSE(visible("Canvas/SettingsPanel"));
        ASSERT_TRUE(clickOn("Canvas/Settings"));
        EXPECT_TRUE(visible("Canvas/SettingsPanel")) << "the click missed the settings button";
        ASSERT_TRUE(clickOn("Canvas/SettingsPanel/Box/Close"));
        EXPECT_FALSE(visible("Canvas/SettingsPanel")) << "the click missed the close button";
    }
}

} // namespace
