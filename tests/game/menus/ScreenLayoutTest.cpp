// Every screen and every dialog of the real scenes, laid out at window sizes from 800 × 600 to 3440 × 1440 in
// the shapes players have (4:3, 16:10, 16:9, 21:9 and a phone's 19.5:9): nothing drawn may reach outside the
// window, and nothing drawn may overlap something else that is neither its parent (or further up) nor its
// backdrop (a picture drawn before it that holds it whole). Widgets behind the dialog on top are left out:
// the dialog's backdrop is theirs.

#include "game/GameFixture.h"

#include "menus/LevelSelection.h"
#include "setup/GameSetup.h"
#include "shop/VehicleSelection.h"
#include "state/SingltonClass.h"

#include "ads/AdDisplay.h"
#include "ads/AdStandIns.h"
#include "core/GameObject.h"
#include "core/Runtime.h"
#include "net/Reachability.h"
#include "platform/Application.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "render/InputState.h"
#include "render/UiRenderer.h"
#include "scenario/Scenario.h"
#include "ui/LinkPanel.h"
#include "ui/ModalPanel.h"
#include "ui/Text.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{800, 600},   {1024, 768},  {1280, 800},  {1440, 900}, {1280, 720},
                           {1920, 1080}, {2560, 1080}, {3440, 1440}, {1560, 720}, {2340, 1080}};

std::string pathOf(const qs::GameObject* obj) {
    if (!obj) return "(HUD)";
    std::string path = obj->name();
    for (const qs::Transform* t = obj->transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}

bool isAncestor(const qs::GameObject* a, const qs::GameObject* b) {
    if (!a || !b) return false;
    for (const qs::Transform* t = &b->transform(); t; t = t->parent())
        if (&t->gameObject() == a) return true;
    return false;
}

/// Each screen is checked at the player's UI scale of 100 %, and at the smallest (75 %) and largest (200 %).
struct ScreenLayoutTest : qs::test::GameFixture, ::testing::WithParamInterface<int> {
    ScreenLayoutTest() : GameFixture("layout") {}
    qs::UiRenderer ui;

    void resetStatics() override {
        qs::application::setHeadless(true);
        qs::displaySettings().uiScale = static_cast<float>(GetParam()) / 100.0f;
    }
    void SetUp() override {
        GameFixture::SetUp();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DeltaTime = 1.0f / 60;
        ui.loadFonts();
        unsigned char* pixels;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    void TearDown() override {
        ImGui::DestroyContext();
        GameFixture::TearDown();
        qs::displaySettings() = {};
    }

    /// Lays the screen out at every size; returns what is wrong, one line each with the first size it shows
    /// at (empty when all is well).
    std::string check(const std::string& state, const qs::HudInfo& hud = {}, const qs::ViewInfo& view = {}) {
        std::ostringstream faults;
        std::set<std::string> seen;
        auto fault = [&](const std::string& size, const std::string& what) {
            if (seen.insert(what).second)
                faults << state << ": " << what << " (" << size << ", UI scale " << GetParam() << " %)\n";
        };
        for (Size s : kSizes) {
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = {static_cast<float>(s.w), static_cast<float>(s.h)};
            io.MousePos = {-FLT_MAX, -FLT_MAX};
            ImGui::NewFrame();
            ui.draw(*rt, s.w, s.h, hud, view, false);
            ImGui::Render();
            const std::vector<qs::DrawnWidget>& drawn = ui.lastDrawn();
            const bool modal = ui.modalOpen();
            const std::string where = std::to_string(s.w) + " x " + std::to_string(s.h);
            const float lens = qs::UiRenderer::kLensRadius * static_cast<float>(s.h);
            for (std::size_t j = 0; j < drawn.size(); ++j) {
                const qs::DrawnWidget& b = drawn[j];
                if (modal && !b.onTop && b.object) continue;
                // Through the scope, a text that keeps clear of the lens lies wholly outside it.
                const auto* text = b.object ? b.object->getComponent<qs::Text>() : nullptr;
                if (text && text->clearOfScope && view.hasCamera && view.fieldOfView < 35) {
                    const float cx = static_cast<float>(s.w) / 2, cy = static_cast<float>(s.h) / 2;
                    const float nx = std::clamp(cx, b.x0, b.x1) - cx, ny = std::clamp(cy, b.y0, b.y1) - cy;
                    if (nx * nx + ny * ny < lens * lens)
                        fault(where, pathOf(b.object.get()) + " runs over the lens");
                }
                if (b.x0 < -1 || b.y0 < -1 || b.x1 > static_cast<float>(s.w) + 1 ||
                    b.y1 > static_cast<float>(s.h) + 1)
                    fault(where, pathOf(b.object.get()) + " reaches outside the window");
                for (std::size_t i = 0; i < j; ++i) {
                    const qs::DrawnWidget& a = drawn[i];
                    if (a.onTop != b.onTop && a.object && b.object) continue;
                    if (modal && (!a.onTop || !b.onTop)) continue; // the HUD is behind the dialog too
                    const float ix = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
                    const float iy = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
                    if (ix <= 1 || iy <= 1) continue;
                    const qs::GameObject* ao = a.object.get();
                    const qs::GameObject* bo = b.object.get();
                    if (isAncestor(ao, bo) || isAncestor(bo, ao)) continue;
                    const bool holds = a.image && a.x0 <= b.x0 + 1 && a.y0 <= b.y0 + 1 && a.x1 >= b.x1 - 1 &&
                                       a.y1 >= b.y1 - 1;
                    if (holds) continue;
                    fault(where, pathOf(bo) + " overlaps " + pathOf(ao));
                }
            }
        }
        return faults.str();
    }

    /// The screen as it is, then each of its dialogs opened on its own.
    void checkWithEveryDialog(const std::string& screen, const qs::HudInfo& hud = {}) {
        EXPECT_EQ(check(screen, hud), "");
        for (qs::ModalPanel* panel : rt->findObjectsOfType<qs::ModalPanel>(true)) {
            qs::GameObject& obj = panel->gameObject();
            std::vector<qs::GameObject*> opened;
            for (qs::Transform* t = &obj.transform(); t; t = t->parent())
                if (!t->gameObject().activeSelf()) opened.push_back(&t->gameObject());
            for (auto it = opened.rbegin(); it != opened.rend(); ++it)
                (*it)->setActive(true);
            if (obj.activeInHierarchy()) {
                EXPECT_EQ(check(screen + " with " + pathOf(&obj), hud), "");
            }
            for (qs::GameObject* o : opened)
                o->setActive(false);
        }
    }
};

TEST_P(ScreenLayoutTest, TheMenuScreensFitEveryWindow) {
    run("load termandcondition\nframes 2\n");
    checkWithEveryDialog("first screen");
    run("load MainMenu\nframes 2\n");
    checkWithEveryDialog("main menu");
    run("load LevelSelection\nframes 2\n");
    // Every chapter page, with its download item shown as before a download.
    auto* screen = rt->findObjectOfType<LevelSelection>();
    ASSERT_NE(screen, nullptr);
    for (std::size_t page = 0; page < screen->Chapters.size(); ++page) {
        for (std::size_t k = 0; k < screen->Chapters.size(); ++k)
            if (qs::GameObject* c = screen->Chapters[k].get()) c->setActive(k == page);
        for (qs::GameObject* obj : rt->allObjects())
            if (obj->name() == "Download") obj->setActive(true);
        checkWithEveryDialog("level selection, chapter " + std::to_string(page + 1));
    }
}

TEST_P(ScreenLayoutTest, TheGunShopFitsEveryWindow) {
    run("load termandcondition\nframes 2\nload VehicleSelection\nframes 2\n");
    checkWithEveryDialog("gun shop");
    run("press Canvas/GunSelection/Next\nframes 1\n");
    checkWithEveryDialog("gun shop, a locked gun");
}

TEST_P(ScreenLayoutTest, TheMissionAndItsHudFitEveryWindow) {
    run("load termandcondition\nframes 2\nload MyScene\nframes 2\n");
    qs::HudInfo hud;
    hud.visible = true;
    hud.targetsNeeded = 3;
    hud.targetsKilled = 1;
    hud.lastHitDistance = 249.9f;
    hud.magazine = 5;
    hud.spare = 15;
    // A long shot's readings under the targets, and the mission's own state line.
    hud.windSpeed = 3.4f;
    hud.range = 412;
    hud.breath = 0.6f;
    hud.status = "Drone 80%   Rings 5/12";
    // The subtitles at their most: three lines at the bottom.
    hud.showCaption("[Distant gunshot, behind]");
    hud.showCaption("[Distant hit, right]");
    hud.showCaption("[Distant scream, left]");
    if (qs::GameObject* briefing = rt->findByPath("Canvas/Briefing")) briefing->setActive(false);
    // The longest objective of the thirty levels, where the HUD's plates are.
    std::size_t longest = 0;
    qs::GameObject* objective = nullptr;
    for (qs::GameObject* obj : rt->allObjects()) {
        auto* text = obj->name().rfind("Help", 0) == 0 ? obj->getComponent<qs::Text>() : nullptr;
        if (!text) continue;
        obj->setActive(false);
        if (text->text.size() > longest) longest = text->text.size(), objective = obj;
    }
    ASSERT_NE(objective, nullptr);
    objective->setActive(true);
    checkWithEveryDialog("mission", hud);
    // Through the scope the objective moves off the lens, clear of the plates too.
    qs::ViewInfo scoped;
    scoped.hasCamera = true;
    scoped.fieldOfView = 12;
    EXPECT_EQ(check("mission through the scope", hud, scoped), "");
}

TEST_P(ScreenLayoutTest, TheAdPanelAndTheLinkDialogFitEveryWindowOverTheMission) {
    run("load termandcondition\nframes 2\nload MyScene\nframes 2\n");
    qs::kit::resetAdStandIns();
    qs::kit::AdDisplay& display = qs::kit::AdDisplay::get();
    display.setAutoCloseSeconds(-1);
    struct Case {
        qs::kit::AdSdk sdk;
        const char* id;
        qs::kit::AdFormat format;
    };
    for (const Case& c :
         {Case{qs::kit::AdSdk::AdMob, "ca-app-pub-3940256099942544/1033173712",
               qs::kit::AdFormat::Interstitial},
          Case{qs::kit::AdSdk::VideoNetwork, "Rewarded_Android", qs::kit::AdFormat::Rewarded}}) {
        ASSERT_TRUE(display.present(c.sdk, c.id, c.format, {}));
        run("frames 1\n");
        EXPECT_EQ(check(std::string("ad ") + c.id + ", counting down"), "");
        run("seconds 5.2\nexpect-visible AdPanel/Ad/Close true\n");
        EXPECT_EQ(check(std::string("ad ") + c.id + ", with its close button"), "");
        run("press AdPanel/Ad/Close\nframes 1\nexpect-no-object AdPanel\n");
    }
    qs::kit::resetAdStandIns();

    qs::ui::showLinkPanel(
        *rt, "https://play.google.com/store/apps/details?id=com.quiverstone.sniper&referrer="
             "utm_source%3Dquiverstone%26utm_medium%3Dmenu%26utm_campaign%3Drate%26utm_term%3D1");
    run("frames 1\n");
    EXPECT_EQ(check("the dialog of a link"), "");
}

INSTANTIATE_TEST_SUITE_P(UiScale, ScreenLayoutTest, ::testing::Values(100, 75, 200),
                         [](const auto& info) { return "At" + std::to_string(info.param); });

} // namespace
