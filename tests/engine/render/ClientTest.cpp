// The client in a real window on a virtual X display, drawn by Mesa's software renderer: the pictures it
// makes (sky, lit meshes, widgets, the scope), its batching, and the screenshot option.

#include "XvfbDisplay.h"

#include "assets/AssetBundle.h"
#include "core/Log.h"
#include "render/Screenshot.h"

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "core/Runtime.h"
#include "core/TypeRegistry.h"
#include "graphics/Graphics.h"
#include "render/Client.h"

#include "ClientLoop.h"
#include "render/Display.h"
#include "render/Hud.h"
#include "render/InputState.h"
#include "render/UiRenderer.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/LinkText.h"
#include "ui/ModalPanel.h"
#include "ui/RectTransform.h"
#include "ui/Text.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include <filesystem>
#include <fstream>

// The system's libraries under the window keep a few allocations until exit (D-Bus through SDL, Mesa's
// driver, which is unloaded before the leak check and so cannot be named in a suppression). Leaks of our
// own code are checked by the other client test binaries, which open no window.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace qs {
namespace {

using render::Client;
using render::ClientOptions;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qs::test::ProgramDisplay(1280, 720));

const SkyMaterial kDay{"day", {0.25f, 0.5f, 0.95f, 1}, {0.75f, 0.85f, 1.0f, 1}, 0.5f};
const SkyMaterial kNight{"night", {0.01f, 0.01f, 0.05f, 1}, {0.05f, 0.06f, 0.12f, 1}, 0.15f};

class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qs::test::programDisplay() && qs::test::programDisplay()->ok())
            << "Xvfb did not start (is the xvfb package installed?)";
        RenderSettings::setSkybox(kDay);
        GameObject* cam = rt_.createObject("Main Camera");
        camera_ = cam->addComponent<Camera>();
        GameObject* sun = rt_.createObject("Sun");
        light_ = sun->addComponent<Light>();
        sun->transform().setEulerAngles({50, 30, 0});
    }
    ClientOptions options() {
        ClientOptions o;
        o.width = 320;
        o.height = 180;
        o.fixedStep = true;
        o.audio = false;
        o.vsync = false;
        return o;
    }
    Picture shot(Client& client) {
        client.frame();
        return client.lastPicture();
    }
    /// A plain panel of `color` over the whole screen, on a canvas of its own.
    GameObject* screenPanel(Color color) {
        GameObject* canvas = rt_.createObject("Canvas");
        canvas->addComponent<Canvas>();
        GameObject* panel = rt_.createObject("Panel", &canvas->transform());
        auto* rect = panel->addComponent<RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
        panel->addComponent<Image>()->color = color;
        return panel;
    }
    MeshRenderer* mesh(const char* kind, Vec3 position, Color color, Vec3 scale = {1, 1, 1}) {
        GameObject* obj = rt_.createObject(kind);
        obj->transform().setPosition(position);
        obj->transform().setLocalScale(scale);
        auto* r = obj->addComponent<MeshRenderer>();
        r->mesh = kind;
        r->color = color;
        return r;
    }

    Runtime rt_;
    Camera* camera_ = nullptr;
    Light* light_ = nullptr;
};

TEST_F(ClientFixture, DisplayIsFoundOnlyWhereOneExists) {
    EXPECT_TRUE(render::displayAvailable());
    std::string display = getenv("DISPLAY");
    unsetenv("DISPLAY");
    EXPECT_FALSE(render::displayAvailable());
    setenv("DISPLAY", display.c_str(), 1);
}

TEST_F(ClientFixture, TheGamesWindowRequestResizesTheWindowAtTheNextFrames) {
    Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    client.frame();
    ASSERT_EQ(client.width(), 320);
    requestWindow(400, 240, false);
    // The X server takes the new size within a few frames.
    for (int i = 0; i < 60 && client.width() != 400; ++i)
        client.frame();
    EXPECT_EQ(client.width(), 400);
    EXPECT_EQ(client.height(), 240);
}

TEST_F(ClientFixture, NightSkyIsDarkerThanDaySky) {
    Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    client.setCapture(true);
    Picture day = shot(client);
    ASSERT_EQ(day.width, 320);
    RenderSettings::setSkybox(kNight);
    Picture night = shot(client);
    double d = day.meanBrightness(0, 0, 320, 180), n = night.meanBrightness(0, 0, 320, 180);
    EXPECT_GT(d, 120);
    EXPECT_LT(n, 40);
    // A gradient from the horizon up, not a flat fill.
    EXPECT_GT(day.distinctColors(0, 0, 320, 180), 10u);
    EXPECT_GT(day.meanBrightness(0, 80, 320, 89),
              day.meanBrightness(0, 0, 320, 10)); // horizon paler than zenith side
}

TEST_F(ClientFixture, AntiAliasingSmoothsTheStairStepsOfADiagonalEdge) {
    // A black slab tilted 12 degrees, its top edge across the sky above the horizon. Without anti-aliasing
    // each column of its top edge jumps from sky to black in one pixel; with it, the pixel the edge crosses
    // is a blend of the two (MSAA: its share of the samples; FXAA: blended along the edge).
    MeshRenderer* slab = mesh("box", {0, -2.4f, 10}, {0, 0, 0, 1}, {40, 10, 1});
    slab->transform().setEulerAngles({0, 0, 12});
    // The share of columns, across the middle of the picture, where the edge has a pixel between the sky
    // above it and the slab. Four samples leave a column unblended where the edge runs between two rows of
    // samples: most columns, not all, are soft.
    auto blended = [](const Picture& p) {
        int columns = 0, soft = 0;
        for (int x = 60; x < 260; ++x) {
            const double sky = p.meanBrightness(x, 20, x + 1, 21);
            int edge = -1;
            for (int y = 21; y < 170 && edge < 0; ++y)
                if (p.meanBrightness(x, y, x + 1, y + 1) < 0.5 * sky) edge = y;
            if (edge < 0) continue;
            ++columns;
            for (int y : {edge - 1, edge}) {
                const double b = p.meanBrightness(x, y, x + 1, y + 1);
                if (b > 0.12 * sky && b < 0.88 * sky) {
                    ++soft;
                    break;
                }
            }
        }
        return columns > 150 ? static_cast<double>(soft) / columns : -1.0;
    };
    struct Case {
        AntiAliasing wanted;
        double least, most;
    };
    const Case cases[] = {
        {AntiAliasing::Off, 0, 0.1}, {AntiAliasing::Fxaa, 0.6, 1.0}, {AntiAliasing::Msaa, 0.6, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.wanted));
        ClientOptions o = options();
        o.antiAliasing = c.wanted;
        Client client(rt_);
        ASSERT_TRUE(client.open(o));
        client.setCapture(true);
        const double share = blended(shot(client));
        ASSERT_GE(share, 0) << "the slab's edge is not across the picture";
        EXPECT_GE(share, c.least);
        EXPECT_LE(share, c.most);
        // The software renderer offers samples; a driver without them would smooth with FXAA.
        EXPECT_EQ(client.antiAliasing(), c.wanted);
    }
}

TEST_F(ClientFixture, MeshesAreLitByTheSunAndIdenticalOnesShareOneDrawCall) {
    MeshRenderer* box = mesh("box", {0, 0, 4}, {1, 0.1f, 0.1f, 1});
    box->transform().setEulerAngles({20, 30, 0});
    Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    client.setCapture(true);
    Picture p = shot(client);
    std::uint32_t centre = p.pixel(160, 90);
    int r = static_cast<int>(centre >> 24), g = static_cast<int>((centre >> 16) & 0xff);
    EXPECT_GT(r, 60);
    EXPECT_GT(r, 2 * g);
    // The sky, the boxes; the boxes again in the shadow pass.
    EXPECT_EQ(client.lastStats().scene.drawCalls - client.lastStats().scene.shadowDrawCalls, 2);

    light_->intensity = 0.5f;
    double dim = shot(client).meanBrightness(150, 80, 170, 100);
    light_->intensity = 1.4f;
    double bright = shot(client).meanBrightness(150, 80, 170, 100);
    EXPECT_GT(bright, dim + 10);

    // Many identical characters cost no more draw calls than one.
    for (int i = 0; i < 200; ++i)
        mesh("capsule", {static_cast<float>(i % 20) - 10, 0, 20.0f + static_cast<float>(i / 20)},
             {0.2f, 0.6f, 0.2f, 1});
    shot(client);
    auto mainPass = [&] {
        return client.lastStats().scene.drawCalls - client.lastStats().scene.shadowDrawCalls;
    };
    EXPECT_EQ(mainPass(), 3);
    EXPECT_EQ(client.lastStats().scene.instances, 201);
    for (int i = 0; i < 200; ++i)
        mesh("capsule", {static_cast<float>(i % 20) - 10, 1, 30.0f + static_cast<float>(i / 20)},
             {0.2f, 0.2f, 0.6f, 1});
    shot(client);
    EXPECT_EQ(mainPass(), 3);
    EXPECT_LE(client.lastStats().scene.shadowDrawCalls, 2);
    EXPECT_EQ(client.lastStats().scene.instances, 401);

    // Behind the camera they are culled: neither drawn nor counted.
    camera_->transform().setEulerAngles({0, 180, 0});
    shot(client);
    EXPECT_EQ(client.lastStats().scene.instances, 0);
    EXPECT_EQ(client.lastStats().scene.culled, 401);
}

TEST_F(ClientFixture, WidgetTextIsDrawnInItsRegion) {
    GameObject* panel = screenPanel({0.1f, 0.1f, 0.1f, 1});
    GameObject* label = rt_.createObject("Title", &panel->transform());
    label->addComponent<RectTransform>()->sizeDelta = {1000, 200};
    auto* text = label->addComponent<Text>();
    text->text = "QUIVERSTONE";
    text->fontSize = 80;
    text->color = {1, 1, 1, 1};
    Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    client.setCapture(true);
    Picture p = shot(client);
    // 320 × 180 is a quarter of the 1280 × 720 reference: the 80-unit text is 20 pixels high at the centre.
    EXPECT_GT(p.meanBrightness(100, 80, 220, 100), 40);
    EXPECT_GT(p.distinctColors(100, 80, 220, 100), 3u);
    EXPECT_EQ(p.distinctColors(0, 0, 320, 40), 1u); // the plain panel above it
    EXPECT_GT(client.lastStats().uiDrawCalls, 0);
}

// A text's lines sit at the left, the middle or the right of its box as its alignment says.
TEST_F(ClientFixture, TextSitsWhereItsAlignmentPutsIt) {
    GameObject* panel = screenPanel({0, 0, 0, 1});
    GameObject* label = rt_.createObject("Amount", &panel->transform());
    label->addComponent<RectTransform>()->sizeDelta = {1000, 200};
    auto* text = label->addComponent<Text>();
    text->text = "WWW";
    text->fontSize = 80;
    text->color = {1, 1, 1, 1};
    Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    client.setCapture(true);
    // At a quarter of the reference the box spans x 35 to 285 of the 320 × 180 picture; the word is about
    // 45 pixels wide.
    struct Case {
        float alignment;
        int litFrom;
    };
    for (Case c : {Case{0, 35}, Case{0.5f, 135}, Case{1, 235}}) {
        text->alignment = c.alignment;
        Picture p = shot(client);
        for (int x0 : {35, 135, 235}) {
            const double lit = p.meanBrightness(x0, 80, x0 + 50, 100);
            if (x0 == c.litFrom)
                EXPECT_GT(lit, 40) << "alignment " << c.alignment << " at x " << x0;
            else
                EXPECT_LT(lit, 5) << "alignment " << c.alignment << " at x " << x0;
        }
    }
}

// A link of two words is underlined in one line, across the space between them.
TEST_F(ClientFixture, ALinkOfSeveralWordsIsUnderlinedInOneLine) {
    GameObject* panel = screenPanel({0, 0, 0, 1});
    GameObject* label = rt_.createObject("Text", &panel->transform());
    label->addComponent<RectTransform>()->sizeDelta = {1200, 200};
    auto* text = label->addComponent<LinkText>();
    text->text = "<link=\"privacy\">privacy policy</link>";
    text->fontSize = 80;
    Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    client.setCapture(true);
    Picture p = shot(client);
    auto blue = [&p](int x, int y) {
        const std::uint32_t c = p.pixel(x, y);
        const int r = static_cast<int>(c >> 24), b = static_cast<int>((c >> 8) & 0xff);
        return b > 100 && b > 2 * r;
    };
    // The underline: the row with the most link-coloured pixels, from its first to its last.
    int row = -1, most = 0;
    for (int y = 0; y < p.height; ++y) {
        int n = 0;
        for (int x = 0; x < p.width; ++x)
            n += blue(x, y);
        if (n > most) most = n, row = y;
    }
    ASSERT_GE(row, 0) << "no link drawn";
    int first = p.width, last = -1;
    for (int x = 0; x < p.width; ++x)
        if (blue(x, row)) first = std::min(first, x), last = std::max(last, x);
    int gaps = 0;
    for (int x = first; x <= last; ++x)
        gaps += !blue(x, row);
    EXPECT_GT(last - first, 60) << "both words are underlined";
    EXPECT_EQ(gaps, 0) << "the underline breaks between the words";
}

TEST_F(ClientFixture, NarrowFieldOfViewLooksThroughTheScope) {
    Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    client.setCapture(true);
    camera_->fieldOfView = 60;
    Picture open = shot(client);
    camera_->fieldOfView = 10;
    Picture scoped = shot(client);
    EXPECT_GT(open.meanBrightness(0, 0, 30, 30), 100);
    // Every pixel outside the lens (radius 0.46 of the height, 2 pixels of soft edge) is black: a grey seam
    // between the pieces of the surround shows as a pixel above zero. (The strip under the lens holds the
    // magnification's label.)
    int lit = 0;
    for (int y = 0; y < 90 + static_cast<int>(0.46f * 180); ++y)
        for (int x = 0; x < 320; ++x) {
            float dx = static_cast<float>(x) + 0.5f - 160, dy = static_cast<float>(y) + 0.5f - 90;
            if (dx * dx + dy * dy <= (0.46f * 180 + 2) * (0.46f * 180 + 2)) continue;
            if ((scoped.pixel(x, y) & 0xffffff00u) != 0) ++lit;
        }
    EXPECT_EQ(lit, 0) << "pixels of the view show through the scope's black surround";
    EXPECT_GT(scoped.meanBrightness(140, 60, 150, 70), 100); // the sky through the lens
}

TEST_F(ClientFixture, TheScopesCentreDotMarksTheAimWithoutHidingATorsoAtRange) {
    // Against the sky, the lit dot's red pixels around the lens's centre, through the first rifle's low power
    // and a high one, at 540 and 720 lines (the test display's own height): the dot is there, on the centre,
    // and far narrower than a torso (0.45 m, four and a half milliradians at 100 m) or, through the high
    // power, than a head at 500 m.
    struct Case {
        int height;
        float zoom, widestMils;
    };
    for (Case c :
         {Case{720, 2.2f, 2.25f}, Case{540, 2.2f, 2.25f}, Case{720, 24, 0.4f}, Case{540, 24, 0.4f}}) {
        SCOPED_TRACE(::testing::Message() << c.height << " lines, " << c.zoom << "x");
        camera_->fieldOfView = 2 * std::atan(std::tan(30 * kDeg2Rad) / c.zoom) / kDeg2Rad;
        ClientOptions o = options();
        o.height = c.height;
        o.width = c.height * 16 / 9;
        Client client(rt_);
        ASSERT_TRUE(client.open(o));
        client.setCapture(true);
        Picture p = shot(client);
        ASSERT_EQ(p.height, c.height);
        const int cx = p.width / 2, cy = p.height / 2;
        int red = 0;
        for (int y = cy - 20; y < cy + 20; ++y)
            for (int x = cx - 20; x < cx + 20; ++x) {
                const std::uint32_t v = p.pixel(x, y);
                red += (v >> 24) > 160 && ((v >> 16) & 0xff) < 110 && ((v >> 8) & 0xff) < 110;
            }
        const float across = 2 * std::sqrt(static_cast<float>(red) / kPi);
        const float perMil = UiRenderer::pixelsPerMil(c.height, camera_->fieldOfView);
        EXPECT_GT(red, 0) << "no lit dot at the centre";
        EXPECT_LE(across, c.widestMils * perMil)
            << red << " red pixels, " << perMil << " pixels a milliradian";
        const std::uint32_t centre = p.pixel(cx, cy);
        EXPECT_GT(centre >> 24, ((centre >> 8) & 0xff) + 60) << "the dot is off the centre";
    }
}

// Mean and spread of the brightness of a rectangle.
void brightnessSpread(const Picture& p, int x0, int y0, int x1, int y1, double& outMean,
                      double& outDeviation) {
    double sum = 0, sum2 = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            std::uint32_t c = p.pixel(x, y);
            double v = ((c >> 24) + ((c >> 16) & 0xff) + ((c >> 8) & 0xff)) / 3.0;
            sum += v;
            sum2 += v * v;
        }
    outMean = sum / n;
    outDeviation = std::sqrt(std::max(sum2 / n - outMean * outMean, 0.0));
}

ClientOptions withGameArt(ClientOptions o) {
    o.appDataDir = std::string(QS_SOURCE_DIR) + "/data";
    return o;
}

TEST_F(ClientFixture, TexturedMeshesShowTheirPicturesAndCastShadows) {
    // A crate (wood picture, the game's own art) beside a plain box of one colour, face on, filling a
    // quarter of the view each. The crate's face shows its planks: a spread of brightness that flat
    // shading of one colour cannot give (a plain face is one shade, give or take a level of rounding).
    light_->transform().setEulerAngles({30, 0, 0});
    mesh("crate", {-0.8f, -0.5f, 3}, {1, 1, 1, 1});
    mesh("box", {0.8f, 0, 3}, {0.55f, 0.4f, 0.25f, 1});
    Client client(rt_);
    ASSERT_TRUE(client.open(withGameArt(options())));
    client.setCapture(true);
    Picture p = shot(client);
    double crateMean = 0, crateSpread = 0, boxMean = 0, boxSpread = 0;
    brightnessSpread(p, 95, 70, 125, 110, crateMean, crateSpread);
    brightnessSpread(p, 195, 70, 225, 110, boxMean, boxSpread);
    EXPECT_GT(crateSpread, 6) << "the crate's face is one flat colour: its picture is not drawn";
    EXPECT_LT(boxSpread, 2);
    EXPECT_GT(crateMean, 30) << "the textured face is black";
}

TEST_F(ClientFixture, ANormalMapShadesTheRelief) {
    // A brick wall of the game's art (normal-mapped) fills the left of the view, a plain box the right, both
    // face on. The sun comes from the left, then from the right, as high and as far round both times: a flat
    // face is lit the same either way, while the sides of the bricks that turn towards the sun change.
    mesh("wall_brick", {-1.5f, -1.1f, 1.5f}, {1, 1, 1, 1});
    mesh("box", {0.8f, 0, 1.2f}, {0.7f, 0.6f, 0.5f, 1}, {0.9f, 1.4f, 0.4f});
    Client client(rt_);
    ASSERT_TRUE(client.open(withGameArt(options())));
    client.setCapture(true);
    light_->transform().setEulerAngles({30, 60, 0});
    Picture left = shot(client);
    light_->transform().setEulerAngles({30, -60, 0});
    Picture right = shot(client);
    auto change = [&](int x0, int y0, int x1, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                std::uint32_t a = left.pixel(x, y), b = right.pixel(x, y);
                for (int shift : {24, 16, 8})
                    sum += std::abs(static_cast<int>((a >> shift) & 0xff) -
                                    static_cast<int>((b >> shift) & 0xff));
            }
        return sum / (3.0 * (x1 - x0) * (y1 - y0));
    };
    double wall = change(20, 40, 100, 140), box = change(250, 60, 290, 120);
    EXPECT_GT(wall, 4) << "the wall's bricks are lit as if flat";
    EXPECT_LT(box, 1) << "a face without a normal map changed with the side of the sun";
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A bundle lending the game's crate as "bundled-crate", with `pictures` for its two pictures.
std::shared_ptr<AssetBundle> crateBundle(const std::string& wood, const std::string& woodDark) {
    const std::string art = std::string(QS_SOURCE_DIR) + "/data/meshes/";
    assets::BundleManifest manifest;
    manifest.name = "crates";
    std::map<std::string, std::string, std::less<>> files = {
        {"meshes/bundled-crate.glb", fileBytes(art + "crate.glb")},
        {"textures/wood.png", wood},
        {"textures/wood_dark.png", woodDark}};
    std::string bytes, why;
    if (!assets::writeBundle(manifest, files, bytes, why)) return nullptr;
    return AssetBundle::loadFromMemory(bytes, "crates", why);
}

/// A PNG of one colour.
std::string plainPng(std::uint8_t grey) {
    Picture p{4, 4, std::vector<std::uint8_t>(64, grey)};
    for (std::size_t i = 3; i < p.rgba.size(); i += 4)
        p.rgba[i] = 255;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qs-plain-" + std::to_string(::getpid()) + ".png"))
            .string();
    std::string error;
    if (!writePng(path, p, error)) return {};
    std::string bytes = fileBytes(path);
    std::filesystem::remove(path);
    return bytes;
}

TEST_F(ClientFixture, ABundlesMeshIsDrawnWithTheBundlesPicturesWhileTheBundleLendsThem) {
    // The game's crate, lent by a bundle with its wood pictures: its face shows the planks (as the crate of
    // the game's own files does). Unloading leaves the copy drawn as it was; a bundle that lends other
    // pictures under the same names has them drawn, not the pictures of the one before; a picture that
    // does not decode is one log line and drawn plain.
    light_->transform().setEulerAngles({30, 0, 0});
    // Lit by the sun alone: the sky's light is occluded towards the crate's foot, which would shade a plain
    // picture too.
    SkyMaterial sunOnly = kDay;
    sunOnly.ambient = 0;
    RenderSettings::setSkybox(sunOnly);
    const std::string art = std::string(QS_SOURCE_DIR) + "/data/meshes/textures/";
    auto first = crateBundle(fileBytes(art + "wood.png"), fileBytes(art + "wood_dark.png"));
    ASSERT_TRUE(first);
    mesh("bundled-crate", {-0.8f, -0.5f, 3}, {1, 1, 1, 1});
    Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    client.setCapture(true);
    auto face = [&](double& mean) {
        double spread = 0;
        brightnessSpread(shot(client), 95, 70, 125, 110, mean, spread);
        return spread;
    };
    double mean = 0;
    EXPECT_GT(face(mean), 6) << "the bundle's pictures are not drawn";
    EXPECT_GT(mean, 30);
    first->unload(false);
    first.reset();
    EXPECT_GT(face(mean), 6) << "the copy lost its pictures with the bundle";

    auto plain = crateBundle(plainPng(200), plainPng(200));
    ASSERT_TRUE(plain);
    EXPECT_LT(face(mean), 3) << "the pictures of the bundle before are still drawn";
    plain->unload(false);
    plain.reset();

    LogCapture log;
    auto broken = crateBundle("not a picture", plainPng(60));
    ASSERT_TRUE(broken);
    EXPECT_LT(face(mean), 3);
    EXPECT_LT(face(mean), 3);
    const auto logged = std::count_if(log.lines().begin(), log.lines().end(), [](const LogLine& line) {
        return line.text.starts_with("renderer: picture 'wood' of loaded content not drawn: ");
    });
    EXPECT_EQ(logged, 1) << "a picture that does not decode is logged once";
}

TEST_F(ClientFixture, AWallShadowsTheGroundOnTheSideAwayFromTheSun) {
    // Seen from straight above: a wall across the middle of a pale plane, the sun behind it at 45 degrees
    // of elevation shining towards +Z, the top of the picture. The ground 3.5 m beyond the wall lies in its
    // shadow, 3.5 m before it in full sun; only the sun differs between them (the ambient is the same), so
    // the difference is the sun's share of the light.
    light_->transform().setEulerAngles({45, 0, 0});
    mesh("plane", {0, 0, 0}, {0.8f, 0.8f, 0.8f, 1}, {4, 1, 4});
    mesh("box", {0, 2, 0}, {0.8f, 0.8f, 0.8f, 1}, {4, 4, 0.3f});
    camera_->transform().setPosition({0, 20, 0});
    camera_->transform().setEulerAngles({90, 0, 0});
    Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    client.setCapture(true);
    Picture p = shot(client);
    double shadowed = p.meanBrightness(152, 58, 168, 68), sunny = p.meanBrightness(152, 112, 168, 122);
    EXPECT_GT(sunny, shadowed + 30) << "sunny " << sunny << ", shadowed " << shadowed;
    EXPECT_GT(shadowed, 20) << "the shadow is lit by the sky's ambient, not black";
}

TEST_F(ClientFixture, AtNightTheSceneIsDarkButATargetStandsOutThroughTheScope) {
    // Ground of the game's grass, a target (a figure of the prefab's clothing colour with the marker over
    // its head) 60 m ahead, seen through the scope by day and by night with the sky's night light (a weak
    // blue moon, lit windows' glow, the scope's gain).
    mesh("terrain_forest", {0, 0, 0}, {1, 1, 1, 1});
    MeshRenderer* body = mesh("capsule", {0, 0.9f, 60}, {0.55f, 0.23f, 0.23f, 1}, {0.5f, 0.9f, 0.5f});
    (void)body;
    mesh("target_marker", {0, 2.2f, 60}, {1, 1, 1, 1});
    camera_->transform().setPosition({0, 2.0f, 0});
    camera_->transform().setEulerAngles({0.8f, 0, 0});
    camera_->fieldOfView = 6;
    Client client(rt_);
    ASSERT_TRUE(client.open(withGameArt(options())));
    client.setCapture(true);
    Picture day = shot(client);
    SkyMaterial night = kNight;
    night.lightTint = {0.54f, 0.64f, 1, 1};
    night.glow = 1;
    night.scopeGain = 2.4f;
    RenderSettings::setSkybox(night);
    light_->intensity = 0.5f;
    Picture dark = shot(client);
    // The lens's middle, around the target: night is darker than day.
    EXPECT_LT(dark.meanBrightness(110, 40, 210, 140), 0.6 * day.meanBrightness(110, 40, 210, 140));
    // The target's box (its figure and marker: 60 m away at 6 degrees the 1.8 m figure is about 50 pixels
    // high, centred a little above the middle) against the ground beside it.
    double maxTarget = 0;
    for (int y = 50; y < 120; ++y)
        for (int x = 154; x < 166; ++x) {
            std::uint32_t c = dark.pixel(x, y);
            maxTarget = std::max(maxTarget, ((c >> 24) + ((c >> 16) & 0xff) + ((c >> 8) & 0xff)) / 3.0);
        }
    double ground = dark.meanBrightness(110, 100, 140, 130);
    EXPECT_GT(maxTarget, ground + 40) << "target " << maxTarget << ", ground " << ground;
}

/// Records, for each frame, whether the per-frame pass saw an action pressed.
class PressRecorder final : public Behaviour {
public:
    std::string action;
    std::vector<bool> seen;
    void update() override { seen.push_back(gameInput().pressed(action)); }
    static void describe(TypeBuilder<PressRecorder>&) {}
};

void push(Uint32 type, std::function<void(SDL_Event&)> fill) {
    SDL_Event e{};
    e.type = type;
    fill(e);
    SDL_PushEvent(&e);
}

TEST_F(ClientFixture, APressAndReleaseBetweenTwoFramesCountsForTheNextFrame) {
    TypeRegistry::global().add<PressRecorder>();
    Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    hud().visible = true; // the mission's view: clicks aim and fire
    struct Case {
        const char* what;
        std::string_view action;
        std::function<void()> pressAndRelease;
    };
    auto mouse = [] {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
            push(type, [](SDL_Event& e) {
                e.button.button = SDL_BUTTON_LEFT;
                e.button.which = 0;
                e.button.x = 160;
                e.button.y = 90;
            });
    };
    auto key = [](SDL_Keycode k) {
        return [k] {
            for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP})
                push(type, [k](SDL_Event& e) { e.key.keysym.sym = k; });
        };
    };
    auto finger = [] {
        float cx, cy, r;
        UiRenderer::fireButtonCircle(320, 180, cx, cy, r);
        for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP})
            push(type, [&](SDL_Event& e) {
                e.tfinger.fingerId = 1;
                e.tfinger.x = cx / 320;
                e.tfinger.y = cy / 180;
            });
    };
    mouse(); // the first click on the view takes the pointer for aiming and does not fire
    client.frame();
    const Case cases[] = {
        {"a mouse click", actions::kFire1, mouse},
        {"a key", actions::kReload, key(SDLK_r)},
        {"a tap on the fire button", actions::kFire1, finger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* recorder = rt_.createObject("Recorder")->addComponent<PressRecorder>();
        recorder->action = std::string(c.action);
        client.frame(); // the recorder's first frame
        recorder->seen.clear();
        c.pressAndRelease();
        client.frame();
        client.frame();
        EXPECT_EQ(recorder->seen, (std::vector<bool>{true, false}));
        rt_.destroy(&recorder->gameObject());
    }
    hud().visible = false;
}

// A key that goes down and up between two frames (a quick tap on a slow frame) still works the menus. With
// nothing focused, Enter shows the focus on a screen, and clicks the one button of a dialog (a notice's OK).
TEST_F(ClientFixture, AKeyTappedBetweenTwoFramesWorksTheMenus) {
    GameObject* canvas = rt_.createObject("Canvas");
    canvas->addComponent<Canvas>()->referenceResolution = {1280, 720};
    std::map<std::string, int> clicks;
    auto add = [&](const char* name, Vec2 position, Transform* parent) {
        GameObject* obj = rt_.createObject(name, parent);
        auto* rect = obj->addComponent<RectTransform>();
        rect->anchoredPosition = position;
        rect->sizeDelta = {300, 100};
        obj->addComponent<Image>();
        auto* button = obj->addComponent<Button>();
        button->onClick.addListener(*button, [&clicks, name] { ++clicks[name]; });
        return button;
    };
    Button* play = add("Play", {0, 100}, &canvas->transform());
    add("Quit", {0, -100}, &canvas->transform());
    Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    client.frame();
    auto tap = [&client](SDL_Keycode k, SDL_Scancode code) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP})
            push(type, [&](SDL_Event& e) {
                e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
                e.key.keysym.sym = k;
                e.key.keysym.scancode = code;
            });
        for (int i = 0; i < 3; ++i)
            client.frame();
    };
    tap(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(client.ui().focusedButton(), play) << "the first Enter shows the focus";
    EXPECT_TRUE(clicks.empty());
    tap(SDLK_TAB, SDL_SCANCODE_TAB);
    ASSERT_NE(client.ui().focusedButton(), nullptr);
    EXPECT_EQ(client.ui().focusedButton()->gameObject().name(), "Quit");
    tap(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"Quit", 1}}));
    // A notice opens over the screen: the focus goes aside, and Enter clicks its one button.
    GameObject* notice = rt_.createObject("Notice", &canvas->transform());
    notice->addComponent<RectTransform>()->sizeDelta = {600, 400};
    notice->addComponent<Image>();
    notice->addComponent<ModalPanel>();
    add("OK", {0, 0}, &notice->transform());
    client.frame();
    tap(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"Quit", 1}, {"OK", 1}}));
}

// The pointer moved to (x, y) of the window and a left click there, as the player's mouse does it.
void clickAt(SDL_Window* window, int x, int y) {
    SDL_WarpMouseInWindow(window, x, y);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
        push(type, [&](SDL_Event& e) {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.which = 0;
            e.button.x = x;
            e.button.y = y;
            e.button.windowID = SDL_GetWindowID(window);
        });
}

TEST_F(ClientFixture, AfterEveryResizeAClickWhereAButtonIsDrawnClicksItAndFiresNothing) {
    TypeRegistry::global().add<PressRecorder>();
    GameObject* canvas = rt_.createObject("Canvas");
    canvas->addComponent<Canvas>()->referenceResolution = {1280, 720};
    GameObject* corner = rt_.createObject("Help", &canvas->transform());
    auto* rect = corner->addComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = {1, 1};
    rect->anchoredPosition = {-100, -100};
    rect->sizeDelta = {120, 120};
    corner->addComponent<Image>();
    auto* button = corner->addComponent<Button>();
    int clicks = 0;
    button->onClick.addListener(*button, [&clicks] { ++clicks; });
    auto* recorder = rt_.createObject("Recorder")->addComponent<PressRecorder>();
    recorder->action = std::string(actions::kFire1);

    Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    hud().visible = true; // the mission's view, with mouse look: a click on the view would take the pointer
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    const int sizes[][2] = {{320, 240}, {480, 270}, {640, 274}, {390, 180}, {320, 180}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        requestWindow(size[0], size[1], false);
        for (int i = 0; i < 60 && (client.width() != size[0] || client.height() != size[1]); ++i)
            client.frame();
        ASSERT_EQ(client.width(), size[0]);
        client.frame();
        const WidgetRect* drawn = nullptr;
        for (const WidgetRect& r : client.ui().lastLayout())
            if (r.object.get() == corner) drawn = &r;
        ASSERT_NE(drawn, nullptr);
        EXPECT_GE(drawn->x0, 0);
        EXPECT_LE(drawn->x1, static_cast<float>(size[0]));
        const int before = clicks;
        recorder->seen.clear();
        clickAt(window, static_cast<int>((drawn->x0 + drawn->x1) / 2),
                static_cast<int>((drawn->y0 + drawn->y1) / 2));
        for (int i = 0; i < 4; ++i)
            client.frame();
        EXPECT_EQ(clicks, before + 1);
        EXPECT_EQ(std::count(recorder->seen.begin(), recorder->seen.end(), true), 0)
            << "a click on a button fired";
        EXPECT_FALSE(SDL_GetRelativeMouseMode()) << "a click on a button took the pointer for aiming";
    }
    // With a dialog open a click on the view behind it neither fires nor takes the pointer.
    GameObject* dialog = rt_.createObject("Dialog", &canvas->transform());
    dialog->addComponent<RectTransform>()->sizeDelta = {200, 200};
    dialog->addComponent<Image>();
    dialog->addComponent<ModalPanel>();
    client.frame();
    recorder->seen.clear();
    clickAt(window, 10, client.height() - 10);
    for (int i = 0; i < 4; ++i)
        client.frame();
    EXPECT_EQ(std::count(recorder->seen.begin(), recorder->seen.end(), true), 0);
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
    hud().visible = false;
}

TEST_F(ClientFixture, EffectsShowWhereTheyAreSpawnedAndFade) {
    // Against the dark night sky, 3 m ahead: sparks add light, dust and a hit on a body cover the sky with
    // their colour; a second later (sparks live under half a second) the sky is back.
    RenderSettings::setSkybox(kNight);
    Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    client.setCapture(true);
    double sky = shot(client).meanBrightness(150, 80, 170, 100);
    struct Case {
        const char* name;
        double least; // brightness gained in the middle of the picture: half of what this machine shows
    };
    for (const Case& c : {Case{"sparks", 10}, Case{"dust", 30}, Case{"body", 9}}) {
        SCOPED_TRACE(c.name);
        VisualEffects::spawn(c.name, {0, 0, 3}, {0, 0, -1});
        Picture p = shot(client);
        EXPECT_GT(client.lastStats().scene.particles, 0);
        double lit = p.meanBrightness(145, 75, 175, 105);
        EXPECT_GT(std::abs(lit - sky), c.least) << "sky " << sky << ", effect " << lit;
        for (int i = 0; i < 120; ++i)
            shot(client);
        EXPECT_EQ(client.lastStats().scene.particles, 0);
        EXPECT_NEAR(shot(client).meanBrightness(145, 75, 175, 105), sky, 1.0);
    }
}

TEST_F(ClientFixture, ScreenshotOptionWritesAPngAfterTheFrames) {
    mesh("sphere", {0, 0, 3}, {0.9f, 0.8f, 0.1f, 1});
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("qs-shot-" + std::to_string(getpid()) + ".png");
    ClientOptions o = options();
    o.frames = 3;
    o.screenshotPath = file.string();
    EXPECT_EQ(app::runClient(rt_, o), 0);
    EXPECT_EQ(rt_.time().frameCount, 3u);
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 180);
    const unsigned char* c = data + (90 * 320 + 160) * 4;
    EXPECT_GT(c[0], 100); // the yellow sphere in the middle
    EXPECT_LT(c[2], c[0] / 2);
    stbi_image_free(data);
    std::filesystem::remove(file);

    o.screenshotPath = "/nonexistent-folder/shot.png";
    EXPECT_EQ(app::runClient(rt_, o), 1);
}

} // namespace
} // namespace qs
