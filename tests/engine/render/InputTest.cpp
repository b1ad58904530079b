// The input state's edges and the mapping of mouse, keys and touches onto the game's actions.

#include "render/InputMapper.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

TEST(InputState, PressAndReleaseEdgesLastOneFrame) {
    InputState s;
    s.setHeld(actions::kFire1, true);
    EXPECT_TRUE(s.held("Fire1"));
    EXPECT_TRUE(s.pressed("Fire1"));
    s.beginFrame();
    EXPECT_TRUE(s.held("Fire1"));
    EXPECT_FALSE(s.pressed("Fire1"));
    s.setHeld(actions::kFire1, false);
    EXPECT_TRUE(s.released("Fire1"));
    EXPECT_FALSE(s.held("Fire1"));
    s.tap(actions::kReload);
    EXPECT_TRUE(s.pressed("Reload"));
    EXPECT_FALSE(s.held("Reload"));
    EXPECT_FALSE(s.held("NoSuchAction"));
    s.setHeld(actions::kZoom, true);
    s.beginFrame();
    s.clear();
    EXPECT_FALSE(s.held("Zoom"));
    EXPECT_TRUE(s.released("Zoom"));
}

TEST(InputMapper, ButtonsKeysAndWheel) {
    InputMapper m;
    InputState s;
    m.mouseButton(s, MouseButton::Left, true, false);
    m.mouseButton(s, MouseButton::Right, true, false);
    m.key(s, GameKey::Reload, true, false);
    m.key(s, GameKey::Pause, true, false);
    m.wheel(s, 2, false);
    EXPECT_TRUE(s.held("Fire1"));
    EXPECT_TRUE(s.held("Zoom"));
    EXPECT_TRUE(s.pressed("Reload"));
    EXPECT_TRUE(s.pressed("Pause"));
    EXPECT_FLOAT_EQ(s.zoomDelta, 2);
}

TEST(InputMapper, WhatTheUiTakesNeverReachesTheGame) {
    InputMapper m;
    InputState s;
    m.mouseButton(s, MouseButton::Left, true, /*uiWantsMouse=*/true);
    m.wheel(s, 1, true);
    m.key(s, GameKey::Reload, true, /*uiWantsKeyboard=*/true);
    EXPECT_FALSE(s.held("Fire1"));
    EXPECT_FLOAT_EQ(s.zoomDelta, 0);
    EXPECT_FALSE(s.held("Reload"));
    // A release is always passed on, so a button pressed before the UI took the pointer does not stick.
    m.mouseButton(s, MouseButton::Left, true, false);
    m.mouseButton(s, MouseButton::Left, false, true);
    EXPECT_FALSE(s.held("Fire1"));
}

TEST(InputMapper, AimSensitivityShrinksWithTheFieldOfView) {
    InputMapper m;
    struct Case {
        float fov;
        float expectedScale;
    };
    for (Case c : {Case{60, 1}, Case{30, 0.5f}, Case{6, 0.1f}}) {
        SCOPED_TRACE(c.fov);
        InputState s;
        m.mouseMotion(s, 10, -5, c.fov, /*aiming=*/true);
        float k = m.settings().mouseDegreesPerPixel * c.expectedScale;
        EXPECT_FLOAT_EQ(s.aimYaw, 10 * k);
        EXPECT_FLOAT_EQ(s.aimPitch, 5 * k); // moving the mouse up aims up
        InputState t;
        m.touchDrag(t, 0.1f, 0, c.fov);
        EXPECT_FLOAT_EQ(t.aimYaw, 0.1f * m.settings().touchDegreesPerHeight * c.expectedScale);
        EXPECT_TRUE(t.touch);
    }
    InputState s;
    m.mouseMotion(s, 10, 10, 60, /*aiming=*/false);
    EXPECT_FLOAT_EQ(s.aimYaw, 0);
}

TEST(InputMapper, TouchFireButtonAndPinch) {
    InputMapper m;
    InputState s;
    m.fireButton(s, true);
    EXPECT_TRUE(s.pressed("Fire1"));
    m.pinch(s, 0.05f);
    EXPECT_GT(s.zoomDelta, 0);
    m.pinch(s, -0.1f);
    EXPECT_LT(s.zoomDelta, 0);
    m.fireButton(s, false);
    EXPECT_TRUE(s.released("Fire1"));
}

} // namespace
} // namespace qs
