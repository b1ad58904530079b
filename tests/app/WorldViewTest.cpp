// The thirty levels seen from the player's perch in a real window (Xvfb, Mesa's software renderer), the game
// and the renderer in one process: the land reaches the horizon all the way round, and the ground near the
// player has something on it to look at.

#include "../engine/render/XvfbDisplay.h"

#include "setup/GameSetup.h"

#include "core/GameObject.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"
#include "net/Reachability.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "render/Client.h"
#include "ui/Button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <unistd.h>

// The window's system libraries (Mesa, D-Bus) keep allocations until exit that a leak check would report;
// leaks of the game's own code are checked by the test binaries that open no window.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qs::test::ProgramDisplay(1280, 720));

// Nothing in the game's art has this colour: where it shows, nothing was drawn.
constexpr qs::Color kClear{1, 0, 1, 1};

/// One level's mission in a window, briefing closed, at the given hour.
struct LevelView {
    std::filesystem::path temp;
    std::unique_ptr<qs::Runtime> rt;
    std::unique_ptr<game::Session> session;
    std::unique_ptr<qs::render::Client> client;

    LevelView(int level, int hour, int width = 320, int height = 180) {
        temp = std::filesystem::temp_directory_path() /
               ("qs-world-" + std::to_string(::getpid()) + "-" + std::to_string(level));
        std::filesystem::remove_all(temp);
        qs::folders::setPersistentDataPath(temp.string());
        qs::net::setReachabilityOverride(qs::net::Reachability::NotReachable);
        game::registerTypes();
        rt = std::make_unique<qs::Runtime>();
        session = std::make_unique<game::Session>(*rt, qs::Settings::global());
        const std::string data = std::string(QS_SOURCE_DIR) + "/data";
        game::registerScenes(*rt, data);
        rt->localClock().hour = hour;
        rt->localClock().minute = 0;
        if (!rt->loadSceneNow("termandcondition")) return;
        game::chooseLevel(*rt, level);
        if (!rt->loadSceneNow("MyScene")) return;
        rt->post([r = rt.get()] {
            qs::GameObject* ok = r->findByPath("Canvas/Briefing/OK");
            if (auto* b = ok ? ok->getComponent<qs::Button>() : nullptr) b->click();
        });
        qs::render::ClientOptions o;
        o.width = width;
        o.height = height;
        o.fixedStep = true;
        o.vsync = false;
        o.audio = false;
        o.appDataDir = data;
        o.clearColor = kClear;
        client = std::make_unique<qs::render::Client>(*rt);
        if (!client->open(o)) {
            client.reset();
            return;
        }
        client->setCapture(true);
        for (int i = 0; i < 8; ++i)
            client->frame();
    }
    ~LevelView() {
        client.reset();
        session.reset();
        rt.reset();
        qs::net::clearReachabilityOverride();
        std::filesystem::remove_all(temp);
    }
    /// The camera the mission draws with.
    qs::Camera* camera() {
        qs::Camera* best = nullptr;
        for (qs::Camera* c : rt->findObjectsOfType<qs::Camera>())
            if (c->enabled() && (!best || c->depth > best->depth)) best = c;
        return best;
    }
};

class Horizon : public ::testing::TestWithParam<int> {};

TEST_P(Horizon, FromEveryPerchTheLandReachesTheHorizonAllRound) {
    // Level by level of one setting: the camera at the perch, level, turned through a full circle in steps
    // narrower than its view; below the horizon's row every pixel is land, water or scenery, never the colour
    // the picture is cleared with.
    ASSERT_TRUE(qs::test::programDisplay() && qs::test::programDisplay()->ok())
        << "Xvfb did not start (is the xvfb package installed?)";
    const int first = GetParam();
    for (int level = first; level < first + 6; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        LevelView view(level, 12);
        ASSERT_TRUE(view.client) << "no window";
        qs::Camera* cam = view.camera();
        ASSERT_NE(cam, nullptr);
        cam->fieldOfView = 60;
        for (int yaw = 0; yaw < 360; yaw += 40) {
            cam->transform().setRotation(qs::Quat::euler({0, static_cast<float>(yaw), 0}));
            view.client->frame();
            const qs::Picture& p = view.client->lastPicture();
            int bare = 0;
            // Rows below the middle one look below the horizon (a level camera's horizon is the middle).
            for (int y = p.height / 2 + 1; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    if ((p.pixel(x, y) & 0xffffff00u) == 0xff00ff00u) ++bare;
            EXPECT_EQ(bare, 0) << "bare pixels below the horizon, looking " << yaw << " degrees round";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySetting, Horizon, ::testing::Values(1, 7, 13, 19, 25),
                         [](const auto& info) { return "FromLevel" + std::to_string(info.param); });

/// Luminance (0 to 255) of a pixel.
double luma(const qs::Picture& p, int x, int y) {
    const std::uint32_t c = p.pixel(x, y);
    return 0.299 * (c >> 24) + 0.587 * ((c >> 16) & 0xff) + 0.114 * ((c >> 8) & 0xff);
}

struct GroundMeasure {
    double edges;  ///< share of pixels on a strong luminance edge
    double spread; ///< standard deviation of the luminance
};

/// The ground in front of the player: the lower half of the picture, left of the rifle and above the HUD.
GroundMeasure measureGround(const qs::Picture& p) {
    const int x0 = 0, x1 = p.width / 2, y0 = p.height / 2 + 4, y1 = p.height * 9 / 10;
    int edges = 0, n = 0;
    double sum = 0, sum2 = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const double l = luma(p, x, y);
            sum += l;
            sum2 += l * l;
            if (std::abs(luma(p, x + 1, y) - l) + std::abs(luma(p, x, y + 1) - l) > 24) ++edges;
        }
    const double mean = sum / n;
    return {static_cast<double>(edges) / n, std::sqrt(std::max(sum2 / n - mean * mean, 0.0))};
}

struct GroundCase {
    int level;
    double edges; ///< the floor of `GroundMeasure::edges`
};

class Ground : public ::testing::TestWithParam<GroundCase> {};

TEST_P(Ground, NearThePlayerTheGroundHasDetail) {
    // The first level of each setting by day, at 640 x 360. Grass, stones, litter and their shadows put
    // strong edges on the ground in front of the player. Each floor lies between the ground without its
    // scattered copies (desert 8.2 %, harbour 12.4 %: their textures have strong grain of their own; snow 2.2
    // %, city 3.0 %, forest 3.6 %) and with them (9.5, 14.9, 8.4, 8.8 and 13.7 %). A spread of brightness
    // under 10 levels is a ground of one flat colour (each setting's is 14 or more, textured as it is).
    ASSERT_TRUE(qs::test::programDisplay() && qs::test::programDisplay()->ok())
        << "Xvfb did not start (is the xvfb package installed?)";
    const GroundCase c = GetParam();
    LevelView view(c.level, 12, 640, 360);
    ASSERT_TRUE(view.client) << "no window";
    const GroundMeasure m = measureGround(view.client->lastPicture());
    EXPECT_GT(m.edges, c.edges) << "the ground near the player is bare";
    EXPECT_GT(m.spread, 10) << "the ground near the player is one flat colour";
}

INSTANTIATE_TEST_SUITE_P(EverySetting, Ground,
                         ::testing::Values(GroundCase{1, 0.088}, GroundCase{7, 0.135}, GroundCase{13, 0.055},
                                           GroundCase{19, 0.06}, GroundCase{25, 0.085}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

} // namespace
