// The main camera: the running camera of highest depth, the first made among equals; a camera switched off,
// on an inactive object, being destroyed or gone does not count, nor one of another runtime.

#include "graphics/Graphics.h"

#include "core/GameObject.h"
#include "core/Runtime.h"

#include <gtest/gtest.h>

#include <memory>

namespace qs {
namespace {

Camera* camera(Runtime& rt, const char* name, int depth) {
    Camera* c = rt.createObject(name)->addComponent<Camera>();
    c->depth = depth;
    return c;
}

TEST(MainCamera, IsTheRunningCameraOfHighestDepthTheFirstMadeAmongEquals) {
    Runtime rt;
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* low = camera(rt, "Low", 0);
    Camera* first = camera(rt, "First", 5);
    Camera* second = camera(rt, "Second", 5);
    EXPECT_EQ(Camera::main(), first);
    // Off and on again it is still the first made.
    first->setEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    first->setEnabled(true);
    EXPECT_EQ(Camera::main(), first);
    first->gameObject().setActive(false);
    second->gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), low);
    second->gameObject().setActive(true);
    EXPECT_EQ(Camera::main(), second);
    // Destroyed: out at once, before the end of the frame removes it.
    rt.destroy(&second->gameObject());
    EXPECT_EQ(Camera::main(), low);
    rt.step(1.0f / 60);
    EXPECT_EQ(Camera::main(), low);
}

TEST(MainCamera, SeesOnlyTheCurrentRuntimesCameras) {
    auto older = std::make_unique<Runtime>();
    Camera* old = camera(*older, "Old", 9);
    {
        Runtime newer; // the current runtime while it lives
        EXPECT_EQ(Camera::main(), nullptr);
        Camera* mine = camera(newer, "Mine", 1);
        EXPECT_EQ(Camera::main(), mine);
    }
    EXPECT_EQ(Camera::main(), old);
    older.reset(); // torn down with its objects: nothing is left behind
    Runtime again;
    EXPECT_EQ(Camera::main(), nullptr);
}

} // namespace
} // namespace qs
