// Skinned characters in a real window on a virtual X display: the committed character is drawn with its
// skinning done on the GPU, it has a human outline (not a capsule), and its walk moves it between frames.

#include "XvfbDisplay.h"

#include "anim/AnimAssets.h"
#include "anim/Animation.h"
#include "anim/SkinnedMeshRenderer.h"
#include "core/GameObject.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"
#include "platform/Folders.h"
#include "render/Client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// See ClientTest.cpp: the libraries under the window keep allocations to exit.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace qs {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qs::test::ProgramDisplay(640, 480));

constexpr int kWidth = 320, kHeight = 240;

// Which pixels differ clearly from the empty scene's.
struct Mask {
    std::vector<bool> on;
    bool at(int x, int y) const { return on[static_cast<std::size_t>(y * kWidth + x)]; }
    int count() const {
        int n = 0;
        for (bool b : on)
            n += b;
        return n;
    }
    // Separate runs of covered pixels along row y.
    int runs(int y) const {
        int n = 0;
        for (int x = 0; x < kWidth; ++x)
            if (at(x, y) && (x == 0 || !at(x - 1, y))) ++n;
        return n;
    }
    int width(int y) const {
        int lo = kWidth, hi = -1;
        for (int x = 0; x < kWidth; ++x)
            if (at(x, y)) lo = std::min(lo, x), hi = std::max(hi, x);
        return hi < lo ? 0 : hi - lo + 1;
    }
    int top() const {
        for (int y = 0; y < kHeight; ++y)
            if (width(y) > 0) return y;
        return kHeight;
    }
    int bottom() const {
        for (int y = kHeight - 1; y >= 0; --y)
            if (width(y) > 0) return y;
        return -1;
    }
};

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d,
                     std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    return d;
}

Mask difference(const Picture& a, const Picture& b) {
    Mask m;
    m.on.resize(static_cast<std::size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            m.on[static_cast<std::size_t>(y * kWidth + x)] =
                channelDistance(a.pixel(x, y), b.pixel(x, y)) > 24;
    return m;
}

class SkinnedClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qs::test::programDisplay() && qs::test::programDisplay()->ok())
            << "Xvfb did not start (is the xvfb package installed?)";
        previousData_ = folders::applicationDataPath();
        folders::setApplicationDataPath(std::string(QS_SOURCE_DIR) + "/data");
        anim::registerTypes();
        anim::clearAssets();
        RenderSettings::setSkybox({"day", {0.25f, 0.5f, 0.95f, 1}, {0.75f, 0.85f, 1.0f, 1}, 0.5f});
        GameObject* cam = rt_.createObject("Camera");
        cam->addComponent<Camera>();
        cam->transform().setPosition({0, 0.9f, 0});
        GameObject* sun = rt_.createObject("Sun");
        sun->addComponent<Light>();
        sun->transform().setEulerAngles({50, 30, 0});
    }
    void TearDown() override {
        anim::clearAssets();
        folders::setApplicationDataPath(previousData_);
    }
    /// A character 2.6 m in front of the camera, turned by `yaw`, playing `clip`.
    GameObject* character(const char* outfit, float yaw, const char* clip) {
        GameObject* body = rt_.createObject(outfit);
        body->setActive(false);
        body->transform().setPosition({0, 0, 2.6f});
        body->transform().setEulerAngles({0, yaw, 0});
        body->addComponent<SkinnedMeshRenderer>()->mesh = std::string("characters/") + outfit;
        auto* player = body->addComponent<Animation>();
        player->clip = clip;
        return body;
    }
    render::ClientOptions options() {
        render::ClientOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.fixedStep = true;
        o.audio = false;
        o.vsync = false;
        o.appDataDir = std::string(QS_SOURCE_DIR) + "/data";
        return o;
    }
    Picture frames(render::Client& client, int n) {
        for (int i = 0; i < n; ++i)
            client.frame();
        return client.lastPicture();
    }

    Runtime rt_;
    std::string previousData_;
};

TEST_F(SkinnedClient, TheCharacterHasAHumanOutlineNotACapsule) {
    for (const char* outfit : {"target", "civilian_coat", "civilian_dress"}) {
        Runtime& rt = rt_;
        GameObject* body = character(outfit, 180, "Idle");
        render::Client client(rt);
        ASSERT_TRUE(client.open(options()));
        client.setCapture(true);
        Picture empty = frames(client, 1);
        body->setActive(true);
        Picture shot = frames(client, 2);
        Mask m = difference(empty, shot);
        EXPECT_GT(client.lastStats().scene.triangles, 400u) << outfit;

        // About 1.85 m tall at 2.6 m: some 140 pixels. A neck far narrower than the shoulders and arms (a
        // capsule's outline is never narrower than three quarters of its width below the very top).
        int top = m.top(), bottom = m.bottom(), height = bottom - top;
        EXPECT_GT(height, 110) << outfit;
        EXPECT_LT(height, 170) << outfit;
        int neck = kWidth, shoulders = 0;
        for (int y = top + height / 20; y < top + height / 5; ++y)
            neck = std::min(neck, m.width(y));
        for (int y = top + height / 5; y < top + height * 45 / 100; ++y)
            shoulders = std::max(shoulders, m.width(y));
        EXPECT_LT(neck * 10, shoulders * 6) << outfit << ": neck " << neck << ", shoulders " << shoulders;
        if (std::string(outfit) != "civilian_dress") {
            // Two legs with air between them just above the feet.
            bool apart = false;
            for (int y = bottom - height / 5; y < bottom - height / 20; ++y)
                apart = apart || m.runs(y) >= 2;
            EXPECT_TRUE(apart) << outfit;
        }
        body->setActive(false);
        rt.destroy(body);
        frames(client, 1);
    }
}

TEST_F(SkinnedClient, TwoFramesOfTheWalkDifferInTheCharactersPixels) {
    GameObject* body = character("target", 90, "Walk"); // seen from the side
    render::Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    client.setCapture(true);
    Picture empty = frames(client, 1);
    body->setActive(true);
    Picture a = frames(client, 2);
    Picture b = frames(client, 30); // half a stride later
    Mask first = difference(empty, a), second = difference(empty, b), moved = difference(a, b);
    ASSERT_GT(first.count(), 1500);
    EXPECT_GT(moved.count(), first.count() / 8) << "the walk changes the body's pixels";
    EXPECT_NEAR(second.count(), first.count(), first.count() / 3) << "the same body, in another pose";

    // Frozen time freezes the picture.
    rt_.setTimeScale(0);
    Picture c = frames(client, 1), d = frames(client, 10);
    EXPECT_EQ(difference(c, d).count(), 0);
}

TEST_F(SkinnedClient, AFarBodyIsDrawnAtItsCoarserLevelAScopeBringsTheFullOneBackAndOneOutOfViewIsNotDrawn) {
    GameObject* body = character("target", 180, "Idle");
    auto* look = body->getComponent<SkinnedMeshRenderer>();
    const anim::SkinnedModel* model = look->model();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->lods.size(), 1u);
    const std::uint64_t full = model->indices.size() / 3, coarse = model->lods[0].indices.size() / 3;
    const float from = model->lods[0].distance;
    Camera* camera = rt_.findObjectsOfType<Camera>().front();
    render::Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    frames(client, 1);
    const std::uint64_t without = client.lastStats().scene.triangles; // the sky's
    body->setActive(true);
    struct Case {
        float distance, fieldOfView;
        std::uint64_t triangles;
    };
    // The shadow pass draws the same level; its triangles are not counted.
    const Case cases[] = {{2.6f, 60, full},
                          {from * 0.9f, 60, full},
                          {from * 1.1f, 60, coarse},
                          {from * 4, 60, coarse},
                          // Through a 5× scope (a 12° view) a body at four times the distance looks nearer.
                          {from * 4, 12, full},
                          // Behind the camera: not drawn at all.
                          {-3, 60, 0}};
    for (const Case& c : cases) {
        body->transform().setPosition({0, 0, c.distance});
        camera->fieldOfView = c.fieldOfView;
        frames(client, 1);
        EXPECT_EQ(client.lastStats().scene.triangles - without, c.triangles)
            << c.distance << " m at " << c.fieldOfView << "°";
    }
}

TEST_F(SkinnedClient, ABodyCastsItsShadowOnTheGround) {
    // Seen from 12 m straight above, a body on a pale plane, the sun behind it at 45 degrees of elevation
    // shining towards +Z (the top of the picture): the ground 0.6 to 1.4 m beyond the body lies in its
    // shadow, the same stretch before it in full sun. Only the sun differs between them.
    GameObject* body = character("target", 0, "Idle");
    body->transform().setPosition({0, 0, 0});
    GameObject* ground = rt_.createObject("Ground");
    ground->transform().setLocalScale({4, 1, 4});
    auto* plane = ground->addComponent<MeshRenderer>();
    plane->mesh = "plane";
    plane->color = {0.8f, 0.8f, 0.8f, 1};
    for (Light* l : rt_.findObjectsOfType<Light>())
        l->transform().setEulerAngles({45, 0, 0});
    for (Camera* c : rt_.findObjectsOfType<Camera>()) {
        c->transform().setPosition({0, 12, 0});
        c->transform().setEulerAngles({90, 0, 0});
    }
    render::Client client(rt_);
    ASSERT_TRUE(client.open(options()));
    client.setCapture(true);
    body->setActive(true);
    Picture shot = frames(client, 2);
    // 17 pixels a metre at the ground; the body is about 7 pixels wide in the middle column.
    double shadowed = shot.meanBrightness(158, 97, 162, 110), sunny = shot.meanBrightness(158, 130, 162, 143);
    EXPECT_GT(sunny, shadowed + 25) << "sunny " << sunny << ", shadowed " << shadowed;
}

} // namespace
} // namespace qs
