#pragma once
// Draws the widgets of engine/ui with Dear ImGui's draw lists, each canvas scaled from its reference
// resolution to the window, and the mission's HUD and rifle scope beneath them. It also decides what the
// pointer does with them: the topmost widget under the pointer takes it; a press and release on the same
// button clicks it, on the same link taps it, and a drag on a slider moves it. Those calls are posted to the
// runtime: they run in the next frame where input events take effect, never in the middle of drawing. The
// keyboard reaches the controls too: Tab and the arrows move a focus ring over the clickable buttons and the
// sliders, Enter clicks the focused button, left and right move the focused slider.

#include "core/Color.h"
#include "core/Object.h"
#include "render/Hud.h"
#include "render/SceneRenderer.h"
#include "ui/Button.h"
#include "ui/LinkText.h"
#include "ui/Slider.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ImFont;
struct ImDrawList;

namespace qs {

class Runtime;
class GameObject;

/// A widget's place on screen in pixels (origin top left), from the last layout.
struct WidgetRect {
    Ref<GameObject> object;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct UiSettings {
    /// Below this field of view (degrees) the camera looks through the rifle's scope.
    float scopeFieldOfView = 35;
    /// A TrueType font for the widgets; the built-in font if it cannot be read.
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
};

class UiRenderer {
public:
    explicit UiRenderer(UiSettings settings = {}) : settings_(std::move(settings)) {}

    /// Adds the widget font to ImGui's atlas; call after ImGui's context exists and before its first frame.
    void loadFonts();
    /// Lays out and draws HUD, scope and every active canvas of `runtime`, between ImGui's NewFrame and
    /// Render. Reads the pointer from ImGui's input.
    void draw(Runtime& runtime, int width, int height, const HudInfo& hud, const ViewInfo& view,
              bool touchUi);
    /// True while the pointer is over a widget or a press that began on one is held: the game ignores it.
    bool wantsPointer() const { return pointerOverUi_ || pressActive_; }
    /// The on-screen fire button for touch play: centre and radius in pixels.
    static void fireButtonCircle(int width, int height, float& outX, float& outY, float& outRadius);
    /// The touch buttons beside it: `index` 0 holds the breath, 1 reads the range-finder.
    static void scopeButtonCircle(int index, int width, int height, float& outX, float& outY,
                                  float& outRadius);
    /// Pixels per milliradian at the centre of a view `height` pixels high with this vertical field of view:
    /// the reticle's marks are drawn on this scale (a first-focal-plane reticle), so they read true at
    /// every zoom.
    static float pixelsPerMil(int height, float fieldOfView);
    const std::vector<WidgetRect>& lastLayout() const { return layout_; }
    /// The button or slider the keyboard's focus is on (Tab, Shift+Tab and the arrows move it; Enter clicks a
    /// button, left and right move a slider).
    const Button* focusedButton() const { return focused_.get(); }
    const Slider* focusedSlider() const { return focusedSlider_.get(); }
    const UiSettings& settings() const { return settings_; }
    /// Where an `Image`'s sprite comes from: the OpenGL texture of a sprite name, 0 if there is none (the
    /// image is then drawn as a plain rectangle of its colour). Without it every image is a plain rectangle.
    void setSprites(std::function<std::uintptr_t(const std::string& sprite)> sprites) {
        sprites_ = std::move(sprites);
    }

private:
    enum class ItemKind { Image, Text, LinkText, Slider, ButtonFace };
    struct Item {
        ItemKind kind;
        GameObject* object;
        float x0, y0, x1, y1; // pixels
        float scale;
    };
    struct Token {
        std::string text;
        int link; // -1 for plain text
        float x0, y0, x1, y1;
    };
    struct Target {
        Ref<Button> button;
        Ref<Slider> slider;
        Ref<LinkText> linkText;
        std::string link;
        bool any() const { return button || slider || linkText; }
        bool sameAs(const Target& o) const {
            return button == o.button && slider == o.slider && linkText == o.linkText && link == o.link;
        }
    };

    void collect(GameObject& obj, float x0, float y0, float x1, float y1, float scale, float height);
    Target targetAt(float x, float y, bool& outOverGraphic);
    std::vector<Token> layoutText(const std::string& markup, bool links, float size, const Item& item) const;
    void drawItem(ImDrawList& dl, const Item& item);
    void drawButtonFace(ImDrawList& dl, const Item& item, const Button& button, Color color);
    void keyboard(Runtime& runtime, bool hudVisible);
    void drawHud(ImDrawList& dl, int width, int height, const HudInfo& hud, const ViewInfo& view,
                 bool touchUi);
    void drawScope(ImDrawList& dl, int width, int height, float fieldOfView, const HudInfo& hud);
    void drawShotReadings(ImDrawList& dl, int height, const HudInfo& hud);

    UiSettings settings_;
    std::function<std::uintptr_t(const std::string&)> sprites_;
    ImFont* font_ = nullptr;
    std::vector<Item> items_;
    std::vector<WidgetRect> layout_;
    Target pressed_;
    Ref<Button> hovered_;
    Ref<Button> focused_;
    Ref<Slider> focusedSlider_;
    bool pressActive_ = false;
    bool pointerOverUi_ = false;
};

} // namespace qs
