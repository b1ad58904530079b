// Widget layout and pointer handling, run on ImGui's input without a window: where widgets land on the
// screen, which button a click reaches, and that only clickable buttons respond.

#include "render/UiRenderer.h"
#include "core/GameObject.h"
#include "core/Runtime.h"
#include "render/InputState.h"
#include "ui/Image.h"
#include "ui/ModalPanel.h"
#include "ui/RectTransform.h"
#include "ui/Text.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace qs {
namespace {

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = {640, 360};
        io.DeltaTime = 1.0f / 60;
        ui_.loadFonts();
        unsigned char* pixels;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h); // builds the atlas, as a renderer would
        canvas_ = rt_.createObject("Canvas");
        canvas_->addComponent<Canvas>()->referenceResolution = {1280, 720};
    }
    void TearDown() override { ImGui::DestroyContext(); }

    /// The HUD's plates of a shot being taken: targets, magazine, last hit, wind, range and breath.
    static HudInfo shotHud() {
        HudInfo hud;
        hud.visible = true;
        hud.targetsNeeded = 6;
        hud.magazine = 5;
        hud.spare = 20;
        hud.lastHitDistance = 212;
        hud.windSpeed = 3;
        hud.range = 250;
        hud.breath = 1;
        return hud;
    }
    /// Draws `frames` frames of a `width` × `height` window, through the scope (a narrow view) or not.
    void drawView(int width, int height, const HudInfo& hud, bool scoped, int frames = 1) {
        ViewInfo view;
        view.hasCamera = true;
        view.fieldOfView = scoped ? 10 : 60;
        ImGui::GetIO().DisplaySize = {static_cast<float>(width), static_cast<float>(height)};
        for (int i = 0; i < frames; ++i) {
            ImGui::NewFrame();
            ui_.draw(rt_, width, height, hud, view, false);
            ImGui::Render();
        }
    }
    /// Fails unless `box` lies off the scope's lens in a window `height` high and off every plate of
    /// `others`.
    static void expectOffLensAndPlates(const DrawnWidget& box, float width, float height,
                                       const std::vector<DrawnWidget>& others) {
        const float cx = width / 2, cy = height / 2;
        const float nx = std::clamp(cx, box.x0, box.x1), ny = std::clamp(cy, box.y0, box.y1);
        EXPECT_GT(std::hypot(nx - cx, ny - cy), UiRenderer::kLensRadius * height)
            << "the line at " << box.x0 << ", " << box.y0 << " to " << box.x1 << ", " << box.y1
            << " runs over the lens";
        for (const DrawnWidget& d : others)
            EXPECT_TRUE(std::min(d.x1, box.x1) <= std::max(d.x0, box.x0) ||
                        std::min(d.y1, box.y1) <= std::max(d.y0, box.y0))
                << "the line overlaps the plate at " << d.x0 << ", " << d.y0;
    }

    GameObject* widget(const std::string& name, Vec2 position, Vec2 size, GameObject* parent = nullptr) {
        GameObject* obj = rt_.createObject(name, &(parent ? parent : canvas_)->transform());
        auto* r = obj->addComponent<RectTransform>();
        r->anchoredPosition = position;
        r->sizeDelta = size;
        return obj;
    }
    Button* button(const std::string& name, Vec2 position, int& clicks) {
        GameObject* obj = widget(name, position, {200, 100});
        obj->addComponent<Image>();
        auto* b = obj->addComponent<Button>();
        b->onClick.addListener(*b, [&clicks] { ++clicks; });
        return b;
    }
    // One frame with the pointer at (x, y) in window pixels.
    void frame(float x, float y, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = {x, y};
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ui_.draw(rt_, 640, 360, HudInfo{}, ViewInfo{}, false);
        ImGui::Render();
        rt_.step(1.0f / 60); // runs what the click posted
    }
    void clickAt(float x, float y) {
        frame(x, y, false);
        frame(x, y, true);
        frame(x, y, false);
        frame(x, y, false);
    }
    const WidgetRect* rectOf(const std::string& name) {
        for (const WidgetRect& r : ui_.lastLayout())
            if (r.object && r.object->name() == name) return &r;
        return nullptr;
    }

    Runtime rt_;
    UiRenderer ui_;
    GameObject* canvas_ = nullptr;
};

TEST_F(UiFixture, LayoutScalesTheCanvasToTheWindow) {
    // The window is half the reference size: a 200 × 100 widget 300 units right of centre is 100 × 50
    // pixels, centred 150 pixels right of and 50 pixels above the window's centre (Y of positions points up).
    widget("Right", {300, 100}, {200, 100});
    GameObject* corner = widget("Corner", {0, 0}, {100, 100});
    auto* r = corner->getComponent<RectTransform>();
    r->anchorMin = r->anchorMax = {0, 1};
    r->pivot = {0, 1};
    GameObject* stretch = widget("Stretch", {0, 0}, {-40, -40});
    auto* s = stretch->getComponent<RectTransform>();
    s->anchorMin = {0, 0};
    s->anchorMax = {1, 1};
    frame(-1, -1, false);
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
    };
    for (Case c : {Case{"Right", 420, 105, 520, 155}, Case{"Corner", 0, 0, 50, 50},
                   Case{"Stretch", 10, 10, 630, 350}}) {
        SCOPED_TRACE(c.name);
        const WidgetRect* got = rectOf(c.name);
        ASSERT_NE(got, nullptr);
        EXPECT_NEAR(got->x0, c.x0, 0.01f);
        EXPECT_NEAR(got->y0, c.y0, 0.01f);
        EXPECT_NEAR(got->x1, c.x1, 0.01f);
        EXPECT_NEAR(got->y1, c.y1, 0.01f);
    }
}

TEST_F(UiFixture, OnlyClickableButtonsRespond) {
    int clicks = 0;
    Button* b = button("OK", {0, 0}, clicks);
    struct Case {
        const char* what;
        bool interactable, active, enabled;
        int expected;
    };
    const Case cases[] = {
        {"clickable", true, true, true, 1},
        {"not interactable", false, true, true, 0},
        {"inactive object", true, false, true, 0},
        {"disabled button", true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks = 0;
        b->interactable = c.interactable;
        b->gameObject().setActive(c.active);
        b->setEnabled(c.enabled);
        clickAt(320, 180);
        EXPECT_EQ(clicks, c.expected);
    }
}

TEST_F(UiFixture, ClickNeedsPressAndReleaseOnTheSameTopmostButton) {
    int under = 0, other = 0;
    button("Under", {0, 0}, under);
    button("Other", {-400, 0}, other);
    // Released away from where it was pressed: no click.
    frame(320, 180, false);
    frame(320, 180, true);
    frame(100, 180, true);
    frame(100, 180, false);
    EXPECT_EQ(under + other, 0);
    clickAt(120, 180); // the other button, 200 units left of centre = 100 px left of it
    EXPECT_EQ(other, 1);
    // A panel drawn later covers the button: the click lands on the panel.
    GameObject* panel = widget("Panel", {0, 0}, {1280, 720});
    panel->addComponent<Image>()->color = {0, 0, 0, 0.5f};
    clickAt(320, 180);
    EXPECT_EQ(under, 0);
    EXPECT_TRUE(ui_.wantsPointer());
    panel->setActive(false);
    clickAt(320, 180);
    EXPECT_EQ(under, 1);
    // Open space: the pointer belongs to the game.
    frame(600, 20, false);
    EXPECT_FALSE(ui_.wantsPointer());
}

TEST_F(UiFixture, ButtonLabelPassesTheClickToItsButton) {
    int clicks = 0;
    Button* b = button("Play", {0, 0}, clicks);
    GameObject* label = widget("Label", {0, 0}, {200, 100}, &b->gameObject());
    auto* t = label->addComponent<Text>();
    t->text = "PLAY";
    t->fontSize = 40;
    clickAt(320, 180);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, TappingALinkReportsItsName) {
    GameObject* obj = widget("Policy", {0, 0}, {1200, 100});
    auto* link = obj->addComponent<LinkText>();
    link->text = R"(Read <link="privacy">PRIVACY</link>)";
    link->fontSize = 40;
    std::vector<std::string> tapped;
    link->onLinkTapped.addListener([&](const std::string& name) { tapped.push_back(name); });
    frame(-1, -1, false);
    // The line is centred: "Read" sits left of the centre and the link right of it.
    clickAt(345, 180);
    clickAt(296, 180);
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0], "privacy");
}

TEST_F(UiFixture, DraggingASliderSetsItsValue) {
    GameObject* obj = widget("Volume", {0, 0}, {400, 40});
    auto* slider = obj->addComponent<Slider>();
    std::vector<float> seen;
    slider->onValueChanged.addListener([&](float v) { seen.push_back(v); });
    // The slider spans x 220..420 on screen.
    frame(240, 180, false);
    frame(240, 180, true);
    frame(370, 180, true);
    frame(500, 180, true); // past its end
    frame(500, 180, false);
    frame(500, 180, false);
    EXPECT_NEAR(slider->value(), 1.0f, 1e-4f);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_NEAR(seen.front(), 0.1f, 0.01f);
    slider->interactable = false;
    frame(240, 180, false);
    frame(240, 180, true);
    frame(240, 180, false);
    frame(240, 180, false);
    EXPECT_NEAR(slider->value(), 1.0f, 1e-4f);
}

TEST_F(UiFixture, TheKeyboardMovesTheFocusOverClickableButtonsAndEnterClicks) {
    int first = 0, locked = 0, last = 0;
    Button* a = button("First", {0, 200}, first);
    button("Locked", {0, 0}, locked)->interactable = false;
    Button* c = button("Last", {0, -200}, last);
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Tab] = 1;
    io.KeyMap[ImGuiKey_Enter] = 2;
    io.KeyMap[ImGuiKey_UpArrow] = 3;
    auto press = [&](int key, bool shift = false) {
        io.KeyShift = shift;
        io.KeysDown[key] = true;
        frame(-1, -1, false);
        io.KeysDown[key] = false;
        io.KeyShift = false;
        frame(-1, -1, false);
    };
    frame(-1, -1, false);
    EXPECT_EQ(ui_.focusedButton(), nullptr) << "no focus until a key asks for it";
    press(1);
    EXPECT_EQ(ui_.focusedButton(), a);
    press(1);
    EXPECT_EQ(ui_.focusedButton(), c) << "a button that cannot be clicked is skipped";
    press(1);
    EXPECT_EQ(ui_.focusedButton(), a) << "the focus wraps around";
    press(1, /*shift=*/true);
    EXPECT_EQ(ui_.focusedButton(), c);
    press(3);
    EXPECT_EQ(ui_.focusedButton(), a);
    press(2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(locked + last, 0);
    // A slider takes the focus too; left and right then move it instead of the focus.
    GameObject* volume = widget("Volume", {0, -300}, {400, 40});
    auto* slider = volume->addComponent<Slider>();
    slider->setValueWithoutNotify(0.5f);
    io.KeyMap[ImGuiKey_RightArrow] = 4;
    io.KeyMap[ImGuiKey_LeftArrow] = 5;
    press(1);
    press(1);
    ASSERT_EQ(ui_.focusedSlider(), slider);
    EXPECT_EQ(ui_.focusedButton(), nullptr);
    press(4);
    press(4);
    press(5);
    EXPECT_NEAR(slider->value(), 0.55f, 1e-4f);
    press(1);
    EXPECT_EQ(ui_.focusedButton(), a) << "from the last control the focus wraps to the first";
    // A focused button that stops being clickable loses the focus.
    a->interactable = false;
    frame(-1, -1, false);
    EXPECT_EQ(ui_.focusedButton(), nullptr);
    press(2);
    EXPECT_EQ(first, 1);
}

TEST_F(UiFixture, NavigationMovesTheFocusOnScreenClicksAndBacksOut) {
    // Three buttons in an L: First and Right on a row, Below under First; and a Back button.
    int first = 0, right = 0, below = 0, back = 0;
    Button* a = button("First", {-300, 200}, first);
    Button* b = button("Right", {300, 200}, right);
    Button* c = button("Below", {-300, -100}, below);
    button("Back", {300, -300}, back);
    auto nav = [&](UiRenderer::Nav step) {
        ui_.navigate(step);
        frame(-1, -1, false);
    };
    frame(-1, -1, false);
    nav(UiRenderer::Nav::Down);
    EXPECT_EQ(ui_.focusedButton(), a) << "the first step shows the focus on the first control";
    nav(UiRenderer::Nav::Right);
    EXPECT_EQ(ui_.focusedButton(), b);
    nav(UiRenderer::Nav::Right);
    EXPECT_EQ(ui_.focusedButton(), b) << "nothing further right: the focus stays";
    nav(UiRenderer::Nav::Left);
    nav(UiRenderer::Nav::Down);
    EXPECT_EQ(ui_.focusedButton(), c) << "down keeps to the column";
    nav(UiRenderer::Nav::Up);
    EXPECT_EQ(ui_.focusedButton(), a) << "up from below takes the button above, not the one across";
    nav(UiRenderer::Nav::Activate);
    frame(-1, -1, false);
    EXPECT_EQ(first, 1);
    nav(UiRenderer::Nav::Back);
    frame(-1, -1, false);
    EXPECT_EQ(back, 1) << "without a dialog, backing out clicks the screen's Back";
    EXPECT_EQ(right + below, 0);
}

TEST_F(UiFixture, ALineAtTheTopStandsBesideTheScopesLensWhileTheScopeIsUp) {
    // The mission's objective line as the mission scene places it (top centre, 640 × 60 units, 20 points),
    // with the longest objective, and the HUD's plates of a shot being taken. Through the scope, at 16:9,
    // 16:10 and 4:3 and each UI scale, the words lie off the lens and off every plate; where the band beside
    // the lens has the room (a 16:9 or 16:10 window at the normal scale), they are shown.
    GameObject* line = widget("Objective", {0, -45}, {640, 60});
    auto* rect = line->getComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = {0.5f, 1};
    auto* text = line->addComponent<Text>();
    text->text =
        "Cover the courier drone through its twelve rings: shoot the gunmen who fire on it. Stop anyone "
        "who runs before they reach the escape. Do not hit civilians.";
    text->fontSize = 20;
    text->clearOfScope = true;
    HudInfo hud = shotHud();
    struct Case {
        int width, height;
        float uiScale;
        bool shown;
    };
    for (Case c : {Case{1280, 720, 1, true}, Case{1920, 1080, 1, true}, Case{1280, 800, 1, true},
                   Case{1280, 720, 2, false}, Case{1280, 800, 1.5f, false}, Case{960, 720, 1, false},
                   Case{1024, 768, 2, false}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " at " << c.uiScale);
        displaySettings().uiScale = c.uiScale;
        for (bool scoped : {false, true}) {
            drawView(c.width, c.height, hud, scoped);
            const DrawnWidget* words = nullptr;
            for (const DrawnWidget& d : ui_.lastDrawn())
                if (d.object.get() == line) words = &d;
            if (!scoped) {
                ASSERT_NE(words, nullptr) << "the line shows at the top without the scope";
                EXPECT_LT(words->y1, 0.15f * static_cast<float>(c.height));
                continue;
            }
            if (c.shown) ASSERT_NE(words, nullptr) << "the band beside the lens has room for the line";
            if (!words) continue;
            std::vector<DrawnWidget> plates;
            for (const DrawnWidget& d : ui_.lastDrawn())
                if (!d.object) plates.push_back(d);
            expectOffLensAndPlates(*words, static_cast<float>(c.width), static_cast<float>(c.height), plates);
        }
    }
    displaySettings() = {};
}

TEST_F(UiFixture, TheMissionsStatusLineStandsBesideTheScopesLensWhileTheScopeIsUp) {
    // The status line of a ring course under fire, with the HUD's plates of a shot being taken. Without the
    // scope it sits at the top; through it, at 16:9, 16:10 and 4:3 and each UI scale, it lies off the lens,
    // in the window and off every other plate.
    HudInfo hud = shotHud();
    struct Case {
        int width, height;
        float uiScale;
    };
    for (Case c : {Case{1280, 720, 1}, Case{1920, 1080, 1}, Case{1280, 800, 1}, Case{1280, 720, 2},
                   Case{1280, 800, 1.5f}, Case{960, 720, 1}, Case{1024, 768, 2}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " at " << c.uiScale);
        displaySettings().uiScale = c.uiScale;
        for (bool scoped : {false, true}) {
            // A few frames, for the UI scale to settle where everything fits; the status line's plate is the
            // HUD's last (no subtitles show), the others are those of the shot.
            hud.status = "Drone 80%   Rings 5/12   UNDER FIRE";
            drawView(c.width, c.height, hud, scoped, 12);
            std::vector<DrawnWidget> others;
            for (const DrawnWidget& d : ui_.lastDrawn())
                if (!d.object) others.push_back(d);
            ASSERT_FALSE(others.empty());
            const DrawnWidget line = others.back();
            others.pop_back();
            const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
            if (!scoped) {
                EXPECT_NEAR((line.x0 + line.x1) / 2, w / 2, 1) << "centred at the top without the scope";
                EXPECT_LT(line.y1, 0.4f * h) << "centred at the top without the scope";
                continue;
            }
            EXPECT_TRUE(line.x0 >= 0 && line.y0 >= 0 && line.x1 <= w && line.y1 <= h) << "in the window";
            expectOffLensAndPlates(line, w, h, others);
        }
    }
    displaySettings() = {};
}

TEST_F(UiFixture, TheUiScaleGrowsTheWidgetsOnlyAsFarAsTheyStillFit) {
    int clicks = 0;
    button("Middle", {0, 0}, clicks); // 200 x 100 at the reference size: 100 x 50 pixels in 640 x 360
    displaySettings().uiScale = 2;
    frame(-1, -1, false);
    ASSERT_NE(rectOf("Middle"), nullptr);
    EXPECT_NEAR(rectOf("Middle")->x1 - rectOf("Middle")->x0, 200, 0.5f) << "room to grow: twice the size";
    EXPECT_FLOAT_EQ(ui_.lastGrowth(), 2);
    // A button near the top edge: at twice the size it would leave the window, so the screen grows less.
    button("Top", {0, 250}, clicks);
    frame(-1, -1, false);
    const WidgetRect* top = rectOf("Top");
    ASSERT_NE(top, nullptr);
    EXPECT_GE(top->y0, 0) << "inside the window";
    EXPECT_GT(ui_.lastGrowth(), 1);
    EXPECT_LT(ui_.lastGrowth(), 2);
    EXPECT_LE(top->y1, rectOf("Middle")->y0 + 1) << "and clear of the button below it";
    // Smaller always fits.
    displaySettings().uiScale = 0.75f;
    frame(-1, -1, false);
    EXPECT_NEAR(rectOf("Middle")->x1 - rectOf("Middle")->x0, 75, 0.5f);
    displaySettings() = {};
}

TEST_F(UiFixture, AnOpenModalPanelTakesEveryPressAndKeyAndEscapeClicksItsCancel) {
    int behind = 0, ok = 0, no = 0;
    Button* behindButton = button("Behind", {-400, 0}, behind);
    GameObject* dialog = widget("Dialog", {200, 0}, {600, 400});
    dialog->addComponent<Image>();
    auto* modal = dialog->addComponent<ModalPanel>();
    GameObject* yes = widget("OK", {-150, 0}, {200, 100}, dialog);
    yes->addComponent<Image>();
    auto* okButton = yes->addComponent<Button>();
    okButton->onClick.addListener(*okButton, [&ok] { ++ok; });
    GameObject* cancel = widget("No", {150, 0}, {200, 100}, dialog);
    cancel->addComponent<Image>();
    auto* noButton = cancel->addComponent<Button>();
    noButton->onClick.addListener(*noButton, [&no] { ++no; });
    modal->cancel = Ref<Button>(noButton);
    dialog->setActive(false);

    clickAt(120, 180); // the button behind, with no dialog open
    EXPECT_EQ(behind, 1);
    dialog->setActive(true);
    clickAt(120, 180);
    EXPECT_EQ(behind, 1) << "a press behind the dialog reaches nothing";
    EXPECT_TRUE(ui_.wantsPointer()) << "nor the game";
    EXPECT_TRUE(ui_.takesPointerAt(5, 5));
    EXPECT_FALSE(behindButton->click()) << "not even from code, as a scenario's press";
    EXPECT_EQ(behind, 1);
    clickAt(345, 180);
    EXPECT_EQ(ok, 1) << "a button in the dialog clicks";

    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Tab] = 1;
    io.KeyMap[ImGuiKey_Escape] = 6;
    auto press = [&](int key) {
        io.KeysDown[key] = true;
        frame(-1, -1, false);
        io.KeysDown[key] = false;
        frame(-1, -1, false);
    };
    for (int i = 0; i < 4; ++i) {
        press(1);
        const Button* focus = ui_.focusedButton();
        ASSERT_NE(focus, nullptr);
        EXPECT_NE(focus->gameObject().name(), "Behind") << "the focus stays in the dialog";
    }
    press(6);
    EXPECT_EQ(no, 1) << "Escape clicks the dialog's cancel button";
    dialog->setActive(false);
    frame(-1, -1, false);
    EXPECT_FALSE(ui_.modalOpen());
    clickAt(120, 180);
    EXPECT_EQ(behind, 2) << "closed, the dialog lets the screen have its presses back";
}

TEST_F(UiFixture, TheDialogOpenedLastIsOnTopAndTheOneBeneathComesBack) {
    int first = 0, second = 0;
    auto dialog = [&](const std::string& name, int& clicks) {
        GameObject* panel = widget(name, {0, 0}, {600, 400});
        panel->addComponent<Image>();
        panel->addComponent<ModalPanel>();
        GameObject* b = widget("Button", {0, 0}, {200, 100}, panel);
        b->addComponent<Image>();
        auto* click = b->addComponent<Button>();
        click->onClick.addListener(*click, [&clicks] { ++clicks; });
        return panel;
    };
    GameObject* pause = dialog("Pause", first);
    GameObject* settings = dialog("Settings", second);
    // Settings opens over the pause panel (created later, but what counts is the opening).
    settings->setActive(false);
    settings->setActive(true);
    clickAt(320, 180);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    pause->setActive(false);
    pause->setActive(true); // reopened: now it is on top
    clickAt(320, 180);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    pause->setActive(false);
    clickAt(320, 180);
    EXPECT_EQ(second, 2) << "the dialog beneath is on top again";
}

} // namespace
} // namespace qs
