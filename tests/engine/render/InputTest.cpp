// The input state's edges and the mapping of mouse, keys and touches onto the game's actions.

#include "render/InputMapper.h"

#include "core/Math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qs {
namespace {

// One state goes through press, next frame, release, tap and clear. Each step starts from what the
// one before left, so their order matters.
TEST(InputState, PressAndReleaseEdgesLastOneFrame) {
    InputState s;
    s.setHeld(actions::kFire1, true);
    EXPECT_TRUE(s.held("Fire1"));
    EXPECT_TRUE(s.pressed("Fire1"));
    // The new frame ends the press edge but not the hold; without this call pressed would still be
    // true below.
    s.beginFrame();
    EXPECT_TRUE(s.held("Fire1"));
    EXPECT_FALSE(s.pressed("Fire1"));
    s.setHeld(actions::kFire1, false);
    EXPECT_TRUE(s.released("Fire1"));
    EXPECT_FALSE(s.held("Fire1"));
    // A tap is a press without a hold: pressed reads true at once while held stays false.
    s.tap(actions::kReload);
    EXPECT_TRUE(s.pressed("Reload"));
    EXPECT_FALSE(s.held("Reload"));
    EXPECT_FALSE(s.held("NoSuchAction"));
    s.setHeld(actions::kZoom, true);
    s.beginFrame();
    // beginFrame has used up Zoom's press edge, so only a plain hold is left. Clearing drops it
    // and reports a release, so code that waits for the release edge still sees one.
    s.clear();
    EXPECT_FALSE(s.held("Zoom"));
    EXPECT_TRUE(s.released("Zoom"));
}

TEST(InputMapper, ButtonsKeysAndWheel) {
    InputMapper m;
    InputState s;
    m.mouseButton(s, MouseButton::Left, true, false);
    m.mouseButton(s, MouseButton::Right, true, false);
    m.action(s, actions::kReload, true, false);
    m.action(s, actions::kPause, true, false);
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
    m.action(s, actions::kReload, true, /*uiTakes=*/true);
    EXPECT_FALSE(s.held("Fire1"));
    EXPECT_FLOAT_EQ(s.zoomDelta, 0);
    EXPECT_FALSE(s.held("Reload"));
    // A release is always passed on, so a button pressed before the UI took the pointer does not stick.
    m.mouseButton(s, MouseButton::Left, true, false);
    m.mouseButton(s, MouseButton::Left, false, true);
    EXPECT_FALSE(s.held("Fire1"));
}

// The share of the view's height that an aim turn of `degrees` moves a point at the centre.
float screenShare(float degrees, float fov) {
    // At unit distance the view is 2·tan(fov/2) high and the turn moves the centre by
    // tan(degrees). At 60 degrees the height is 1.155, so a turn of 1 degree covers 0.01746 /
    // 1.155, about 1.5 percent of it.
    return std::tan(degrees * kDeg2Rad) / (2 * std::tan(fov * 0.5f * kDeg2Rad));
}

TEST(InputMapper, AMovementShiftsTheViewByTheSameShareOfTheScreenAtEveryZoom) {
    InputMapper m;
    const float base = screenShare(10 * m.settings().mouseDegreesPerPixel, 60);
    // Away from the reference of 60 degrees the turn must scale with tan(fov/2): at 90 degrees it
    // is 1 / 0.577 = 1.73 times as large, at 6 degrees only 0.091 times.
    for (float fov : {90.0f, 60.0f, 30.0f, 12.0f, 6.0f}) {
        SCOPED_TRACE(fov);
        InputState s;
        m.mouseMotion(s, 10, -5, fov, /*pointerHeld=*/true);
        // The share follows the tangent of the turn, which is only nearly proportional to the turn
        // itself, hence the margin of 1 percent of base.
        EXPECT_NEAR(screenShare(s.aimYaw, fov), base, base * 0.01f);
        EXPECT_NEAR(s.aimPitch, s.aimYaw / 2, 1e-5f); // moving the mouse up aims up
        InputState t;
        m.touchDrag(t, 0.1f, 0, fov);
        EXPECT_NEAR(screenShare(t.aimYaw, fov), screenShare(0.1f * m.settings().touchDegreesPerHeight, 60),
                    0.01f);
        EXPECT_TRUE(t.touch);
    }
    InputState s;
    m.mouseMotion(s, 10, 10, 60, /*pointerHeld=*/false);
    EXPECT_FLOAT_EQ(s.aimYaw, 0) << "mouse look aims only while the game holds the pointer";
}

TEST(InputMapper, ThePlayersSettingsChangeTheAim) {
    // The expected values are multiples of the defaults, so the table still holds when the
    // defaults are retuned.
    const InputSettings defaults;
    const float perPixel = defaults.mouseDegreesPerPixel, perHeight = defaults.touchDegreesPerHeight;
    struct Case {
        const char* what;
        InputSettings settings;
        float fov;
        float yaw, pitch; // after 10 px right and 10 px up with the mouse (the pointer held)
        float touchYaw;   // after a drag over a tenth of the height
    };
    // Starts from the defaults and applies one change, so a row differs from them only in what it
    // names.
    auto with = [&](auto change) {
        InputSettings s;
        change(s);
        return s;
    };
    // tan 15° / tan 30° = 0.268 / 0.577 = 0.464: at 30 degrees the same movement turns the aim a
    // little less than half as far as at 60.
    const float zoom = std::tan(15 * kDeg2Rad) / std::tan(30 * kDeg2Rad); // at 30 degrees
    // The factors multiply. In the last row 10 pixels × 2 × 0.5 leave 10 pixels' worth for the
    // mouse, while touch, which the mouse factor does not reach, gets 0.1 × 0.5 = 0.05 of the
    // height.
    const Case cases[] = {
        {"defaults", defaults, 60, 10 * perPixel, 10 * perPixel, 0.1f * perHeight},
        {"mouse twice as fast", with([](InputSettings& s) { s.mouseSensitivity = 2; }), 60, 20 * perPixel,
         20 * perPixel, 0.1f * perHeight},
        {"touch at half", with([](InputSettings& s) { s.touchSensitivity = 0.5f; }), 60, 10 * perPixel,
         10 * perPixel, 0.05f * perHeight},
        {"invert Y", with([](InputSettings& s) { s.invertY = true; }), 60, 10 * perPixel, -10 * perPixel,
         0.1f * perHeight},
        {"zoomed sensitivity unused unzoomed", with([](InputSettings& s) { s.zoomedSensitivity = 3; }), 60,
         10 * perPixel, 10 * perPixel, 0.1f * perHeight},
        {"zoomed sensitivity while zoomed", with([](InputSettings& s) { s.zoomedSensitivity = 3; }), 30,
         30 * perPixel * zoom, 30 * perPixel * zoom, 0.3f * perHeight * zoom},
        {"both factors while zoomed",
         with([](InputSettings& s) { s.zoomedSensitivity = 0.5f, s.mouseSensitivity = 2; }), 30,
         10 * perPixel * zoom, 10 * perPixel * zoom, 0.05f * perHeight * zoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputMapper m(c.settings);
        InputState s;
        // Window Y grows downwards, so −10 is a movement up and gives a positive pitch unless Y is
        // inverted.
        m.mouseMotion(s, 10, -10, c.fov, true);
        EXPECT_NEAR(s.aimYaw, c.yaw, 1e-4f);
        EXPECT_NEAR(s.aimPitch, c.pitch, 1e-4f);
        InputState t;
        m.touchDrag(t, 0.1f, 0, c.fov);
        EXPECT_NEAR(t.aimYaw, c.touchYaw, 1e-4f);
    }
}

TEST(InputMapper, TheRightStickAimsPastItsDeadZoneUnderTheStickAndZoomedSensitivities) {
    struct Case {
        float x, y, seconds, fov, stickSensitivity, zoomed;
        bool invertY;
        float yaw, pitch; // expected degrees
    };
    // 120 degrees a second at full push and 60 degrees of view; past the 15 % dead zone the rate grows with
    // the square of the push; a narrower view scales by the tangents of the half angles, then the zoomed
    // factor.
    const float zoom = std::tan(15 * kDeg2Rad) / std::tan(30 * kDeg2Rad);
    const Case cases[] = {
        {1, 0, 0.5f, 60, 1, 1, false, 60, 0},
        {0.1f, 0, 1, 60, 1, 1, false, 0, 0},            // inside the dead zone
        {0.575f, 0, 1, 60, 1, 1, false, 30, 0},         // half way past it: a quarter of the rate
        {0, -1, 0.25f, 60, 1, 1, false, 0, 30},         // pushed up aims up
        {0, -1, 0.25f, 60, 1, 1, true, 0, -30},         // unless inverted
        {1, 0, 0.5f, 60, 2, 1, false, 120, 0},          // the stick's own sensitivity
        {1, 0, 0.5f, 30, 1, 1, false, 60 * zoom, 0},    // zoomed in, slower as the view
        {1, 0, 0.5f, 30, 1, 0.5f, false, 30 * zoom, 0}, // and the zoomed sensitivity on top
        {0.8f, 0.8f, 1, 60, 1, 1, false, 120 * 0.7071f, -120 * 0.7071f}, // diagonal: clamped at full push
    };
    for (const Case& c : cases) {
        InputSettings settings;
        settings.stickSensitivity = c.stickSensitivity;
        settings.zoomedSensitivity = c.zoomed;
        settings.invertY = c.invertY;
        InputMapper m(settings);
        InputState s;
        m.stick(s, c.x, c.y, c.seconds, c.fov);
        EXPECT_NEAR(s.aimYaw, c.yaw, 0.05f) << c.x << ", " << c.y << " at " << c.fov;
        EXPECT_NEAR(s.aimPitch, c.pitch, 0.05f) << c.x << ", " << c.y << " at " << c.fov;
    }
}

TEST(InputMapper, MouseLookAndDragToAim) {
    InputSettings drag;
    drag.mouseAim = MouseAim::Drag;
    InputMapper m(drag);
    EXPECT_FALSE(m.capturesPointer());
    InputState s;
    m.mouseMotion(s, 10, 0, 60, /*pointerHeld=*/true);
    EXPECT_FLOAT_EQ(s.aimYaw, 0) << "without a drag the mouse does not aim";
    m.mouseButton(s, MouseButton::Left, true, false);
    EXPECT_FALSE(s.held("Fire1")) << "the drag's button does not fire";
    m.mouseMotion(s, 10, 0, 60, false);
    EXPECT_GT(s.aimYaw, 0);
    m.mouseButton(s, MouseButton::Left, false, false);
    const float after = s.aimYaw;
    m.mouseMotion(s, 10, 0, 60, false);
    EXPECT_FLOAT_EQ(s.aimYaw, after) << "the drag ends with the button";
    m.mouseButton(s, MouseButton::Left, true, /*uiWantsMouse=*/true);
    m.mouseMotion(s, 10, 0, 60, false);
    EXPECT_FLOAT_EQ(s.aimYaw, after) << "a press on a widget starts no drag";
    m.mouseButton(s, MouseButton::Left, false, true);
    m.action(s, actions::kFire1, true, false);
    EXPECT_TRUE(s.held("Fire1")) << "the fire key shoots with drag to aim";

    // Switching back to mouse look: the left button fires again.
    m.setSettings(InputSettings{});
    EXPECT_TRUE(m.capturesPointer());
    InputState l;
    m.mouseButton(l, MouseButton::Left, true, false);
    EXPECT_TRUE(l.held("Fire1"));
}

TEST(InputMapper, TouchFireButtonAndPinch) {
    InputMapper m;
    InputState s;
    m.fireButton(s, true);
    EXPECT_TRUE(s.pressed("Fire1"));
    m.pinch(s, 0.05f);
    EXPECT_GT(s.zoomDelta, 0);
    // This pinch is twice as large as the first and opposite, so the result is negative whether
    // the two add up or the last one replaces the other.
    m.pinch(s, -0.1f);
    EXPECT_LT(s.zoomDelta, 0);
    m.fireButton(s, false);
    // Press and release fall into the same frame, and the release edge is still reported.
    EXPECT_TRUE(s.released("Fire1"));
}

} // namespace
} // namespace qs
