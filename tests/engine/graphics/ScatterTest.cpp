// Scattered copies: placed the same on every run, inside their rectangle turned with the object, out of the
// circles and bands kept free, as many as asked (up to the cap), and placed anew when a field changes.

#include "graphics/Graphics.h"

#include "core/GameObject.h"
#include "core/Runtime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qs {
namespace {

struct ScatterFixture : ::testing::Test {
    Runtime rt;
    Scatter* scatter = nullptr;
    void SetUp() override {
        GameObject* obj = rt.createObject("Grass");
        obj->transform().setPosition({100, 2, -50});
        scatter = obj->addComponent<Scatter>();
        scatter->count = 2000;
        scatter->size = {40, 0, 10};
    }
};

TEST_F(ScatterFixture, CopiesLieInTheTurnedRectangleAtTheObjectsHeightTheSameEachRun) {
    scatter->transform().setEulerAngles({0, 90, 0}); // the 40 m side now runs along Z
    scatter->minScale = 0.5f;
    scatter->maxScale = 2;
    scatter->colorSpread = 0.25f;
    const auto copies = scatter->place();
    ASSERT_EQ(copies.size(), 2000u);
    for (const ScatterCopy& c : copies) {
        EXPECT_NEAR(c.position.y, 2, 1e-4f);
        EXPECT_LE(std::abs(c.position.x - 100), 5.001f);
        EXPECT_LE(std::abs(c.position.z + 50), 20.001f);
        EXPECT_GE(c.scale, 0.5f);
        EXPECT_LE(c.scale, 2);
        EXPECT_GE(c.brightness, 0.75f - 1e-5f);
        EXPECT_LE(c.brightness, 1.25f + 1e-5f);
    }
    const auto again = scatter->place();
    for (std::size_t i = 0; i < copies.size(); i += 97)
        EXPECT_EQ(again[i].position, copies[i].position);
    scatter->seed = 2;
    EXPECT_NE(scatter->place()[0].position, copies[0].position) << "another seed, the same places";
}

TEST_F(ScatterFixture, FreeCirclesAndBandsStayEmpty) {
    scatter->clearCircles = {{95, -50, 3}};
    scatter->clearBands = {{0, -47, 1}, {1, 110, 2}}; // along X at z = −47, along Z at x = 110
    const auto copies = scatter->place();
    // The free ground is about a fifth of the rectangle: a few copies drawn there four times over are lost.
    EXPECT_GT(copies.size(), 1950u);
    for (const ScatterCopy& c : copies) {
        EXPECT_GE(std::hypot(c.position.x - 95, c.position.z + 50), 3);
        EXPECT_GE(std::abs(c.position.z + 47), 1);
        EXPECT_GE(std::abs(c.position.x - 110), 2);
    }
}

TEST_F(ScatterFixture, TheRevisionFollowsTheFieldsAndThePlace) {
    const std::uint64_t first = scatter->revision();
    EXPECT_EQ(scatter->revision(), first);
    scatter->count = 10;
    const std::uint64_t fewer = scatter->revision();
    EXPECT_NE(fewer, first);
    scatter->transform().setPosition({0, 0, 0});
    EXPECT_NE(scatter->revision(), fewer);
}

TEST_F(ScatterFixture, NoneForNoCountAndNoMoreThanTheCap) {
    scatter->count = 0;
    EXPECT_TRUE(scatter->place().empty());
    scatter->count = -5;
    EXPECT_TRUE(scatter->place().empty());
    scatter->count = Scatter::kMaxCount * 10;
    EXPECT_EQ(scatter->place().size(), static_cast<std::size_t>(Scatter::kMaxCount));
}

} // namespace
} // namespace qs
