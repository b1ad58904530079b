// A part moved through keyed poses: blended between the poses around its phase, held before the first and
// after the last, measured from where the scene put it, and back there when the motion ends at rest.

#include "graphics/Graphics.h"

#include "core/GameObject.h"
#include "core/Runtime.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

struct PartMotionFixture : ::testing::Test {
    Runtime rt;
    GameObject* model = nullptr;
    GameObject* part = nullptr;
    PartMotion* motion = nullptr;
    void SetUp() override {
        model = rt.createObject("Rifle");
        model->transform().setPosition({5, 1, 2});
        model->transform().setEulerAngles({0, 90, 0});
        part = rt.createObject("Bolt", &model->transform());
        part->transform().setLocalPosition({0, 0.035f, -0.1f});
        motion = model->addComponent<PartMotion>();
        motion->part = &part->transform();
        // Turned up, then drawn back while turned, then home and turned down.
        motion->poses = {{0, {}, {}},
                         {0.2f, {}, {0, 0, 60}},
                         {0.5f, {0, 0, -0.1f}, {0, 0, 60}},
                         {0.8f, {}, {0, 0, 60}},
                         {1, {}, {}}};
        rt.step(1.0f / 60);
    }
    Vec3 local() const { return part->transform().localPosition(); }
    float turn() const {
        const Vec3 e = part->transform().localEulerAngles();
        return e.z > 180 ? e.z - 360 : e.z;
    }
};

TEST_F(PartMotionFixture, ThePartFollowsThePhaseFromItsRest) {
    struct Case {
        float phase, back, degrees;
    };
    for (const Case c :
         {Case{0, 0, 0}, Case{0.1f, 0, 30}, Case{0.2f, 0, 60}, Case{0.35f, 0.05f, 60}, Case{0.5f, 0.1f, 60},
          Case{0.65f, 0.05f, 60}, Case{0.9f, 0, 30}, Case{1, 0, 0}, Case{-1, 0, 0}, Case{3, 0, 0}}) {
        SCOPED_TRACE(c.phase);
        motion->phase = c.phase;
        rt.step(1.0f / 60);
        EXPECT_NEAR(local().x, 0, 1e-5f);
        EXPECT_NEAR(local().y, 0.035f, 1e-5f);
        EXPECT_NEAR(local().z, -0.1f - c.back, 1e-5f);
        EXPECT_NEAR(turn(), c.degrees, 0.01f);
    }
}

TEST_F(PartMotionFixture, HoldsTheEndPosesAndMovesNothingWithoutAPart) {
    EXPECT_NEAR(motion->poseAt(-0.5f).rotation.z, 0, 1e-6f);
    EXPECT_NEAR(motion->poseAt(2).rotation.z, 0, 1e-6f);
    motion->poses.erase(motion->poses.begin()); // the first pose is now the turned one, at 0.2
    EXPECT_NEAR(motion->poseAt(0.1f).rotation.z, 60, 1e-4f);

    GameObject* other = rt.createObject("Lever");
    auto* idle = other->addComponent<PartMotion>();
    idle->poses = motion->poses;
    idle->phase = 0.5f;
    rt.step(1.0f / 60); // logged once at its start; nothing to move
    EXPECT_NEAR(local().z, -0.1f, 1e-5f);
}

} // namespace
} // namespace qs
