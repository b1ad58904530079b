#pragma once
// Draws the widgets of engine/ui with Dear ImGui's draw lists, each canvas scaled from its reference
// resolution to the window, and the mission's HUD and rifle scope beneath them. It also decides what the
// pointer does with them: the topmost widget under the pointer takes it; a press and release on the same
// button clicks it, on the same link taps it, and a drag on a slider moves it. Those calls are posted to the
// runtime: they run in the next frame where input events take effect, never in the middle of drawing. The
// keyboard and the gamepad reach the controls too: the arrows and the d-pad move a focus ring to the nearest
// clickable button or slider on screen in their direction (Tab walks them in order), Enter and A click the
// focused button, left and right move the focused slider, Escape and B back out.
//
// A modal panel (engine/ui/ModalPanel.h) that is open is drawn last, over a backdrop that covers the whole
// window, and is the only thing the pointer and the keyboard reach; Escape clicks its cancel button.
//
// Canvases fit the window: a canvas's reference rectangle, scaled by the smaller of the width and height
// ratios, always lies inside the window (the safe area), so a widget placed inside it is never cut off at
// any shape of window; anchors place widgets at the window's edges and corners. The player's UI scale
// (`DisplaySettings`) shrinks them, or grows them and the HUD only as far as everything still fits without
// overlapping. Over the 3D view it draws the world markers (engine/ui/WorldMarker.h) and, at the bottom, the
// subtitles of sound cues.

#include "core/Color.h"
#include "core/Object.h"
#include "render/Hud.h"
#include "render/SceneRenderer.h"
#include "ui/Button.h"
#include "ui/LinkText.h"
#include "ui/ModalPanel.h"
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
class Text;

/// A widget's place on screen in pixels (origin top left), from the last layout.
struct WidgetRect {
    Ref<GameObject> object;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// Something the last frame drew: a widget (its filled rectangle, or for a text the box of its words) or,
/// with no object, a plate of the HUD. `onTop`: part of the modal panel on top.
struct DrawnWidget {
    Ref<GameObject> object;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool onTop = false;
    bool image = false; ///< a plain picture or rectangle (no control, no text): it may be a backdrop
};

struct UiSettings {
    /// Below this field of view (degrees) the camera looks through the rifle's scope.
    float scopeFieldOfView = 35;
    /// A TrueType font for the widgets; the built-in font if it cannot be read.
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    /// Pixels kept clear at each edge of the window (a phone's notch and rounded corners): canvases lay out
    /// inside the rest. Backdrops still cover the whole window.
    float safeLeft = 0, safeTop = 0, safeRight = 0, safeBottom = 0;
    /// Height in reference units (of a 1280 × 720 canvas, fitted like the canvases) kept clear at the top
    /// right for a screen's corner buttons: the HUD's last-hit plate sits below it.
    float hudCornerClearance = 110;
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
    /// True while the pointer is over a widget, a press that began on one is held, or a modal panel is open:
    /// the game ignores the pointer then.
    bool wantsPointer() const { return pointerOverUi_ || pressActive_ || modalOpen_; }
    /// True if a press at (x, y) (window pixels) would land on a widget of the last frame's layout, or a
    /// modal panel is open. The client asks it when an event arrives, before the next layout.
    bool takesPointerAt(float x, float y);
    /// True while a modal panel is open (as of the last frame).
    bool modalOpen() const { return modalOpen_; }
    /// The on-screen fire button for touch play: centre and radius in pixels.
    static void fireButtonCircle(int width, int height, float& outX, float& outY, float& outRadius);
    /// The touch buttons beside it: `index` 0 holds the breath, 1 reads the range-finder.
    static void scopeButtonCircle(int index, int width, int height, float& outX, float& outY,
                                  float& outRadius);
    /// The scope's lens: a circle at the window's centre, this share of the window's height in radius.
    static constexpr float kLensRadius = 0.46f;
    /// Pixels per milliradian at the centre of a view `height` pixels high with this vertical field of view:
    /// the reticle's marks are drawn on this scale (a first-focal-plane reticle), so they read true at
    /// every zoom.
    static float pixelsPerMil(int height, float fieldOfView);
    const std::vector<WidgetRect>& lastLayout() const { return layout_; }
    /// What the last frame drew, in drawing order (layout checks).
    const std::vector<DrawnWidget>& lastDrawn() const { return drawn_; }
    /// A step of menu navigation from a gamepad (the keyboard's arrows, Enter and Escape do the same): move
    /// the focus to the nearest control in that direction on screen, click the focused button, or back out
    /// (the cancel of the dialog on top; without a dialog, a button named "Back"). Taken at the next draw.
    enum class Nav { Up, Down, Left, Right, Activate, Back };
    void navigate(Nav step) { navigation_.push_back(step); }
    /// The button or slider the keyboard's focus is on (Tab, Shift+Tab and the arrows move it; Enter clicks a
    /// button, left and right move a slider).
    const Button* focusedButton() const { return focused_.get(); }
    const Slider* focusedSlider() const { return focusedSlider_.get(); }
    const UiSettings& settings() const { return settings_; }
    /// The share of the fitted size the widgets and the HUD were drawn at in the last frame: the player's UI
    /// scale, or less where the window could not hold more.
    float lastGrowth() const { return growth_; }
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
        bool onTop; // inside the modal panel on top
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

    void collect(GameObject& obj, float x0, float y0, float x1, float y1, float scale, bool onTop);
    /// Lays out a text that keeps clear of the scope's lens in the band beside it (or leaves it out).
    void addBesideLens(const Text& text, GameObject& obj, float scale, bool onTop);
    Target targetAt(float x, float y, bool& outOverGraphic);
    std::vector<Token> layoutText(const std::string& markup, bool links, float size, const Item& item) const;
    void drawItem(ImDrawList& dl, const Item& item);
    void recordDrawn(const Item& item);
    void drawButtonFace(ImDrawList& dl, const Item& item, const Button& button, Color color);
    void keyboard(Runtime& runtime, bool hudVisible);
    /// One navigation step over `controls` (the clickable buttons and movable sliders on screen).
    void step(Runtime& runtime, Nav nav, const std::vector<Component*>& controls, bool menus);
    void focus(Component* control);
    void drawHud(ImDrawList& dl, int width, int height, const HudInfo& hud, const ViewInfo& view,
                 bool touchUi);
    void drawScope(ImDrawList& dl, int width, int height, float fieldOfView, const HudInfo& hud);
    /// The wind, range and breath plate, at the left below `top` (where the targets' plate ends).
    void drawShotReadings(ImDrawList& dl, int height, const HudInfo& hud, float top);
    void drawCaptions(ImDrawList& dl, int width, int height, const HudInfo& hud);
    void drawMarkers(ImDrawList& dl, Runtime& runtime, int width, int height, const ViewInfo& view);
    /// True when nothing of `drawn_` reaches outside the window or overlaps what is neither its parent nor
    /// its backdrop (behind an open dialog only the dialog counts).
    bool fitsWindow(float w, float h) const;

    UiSettings settings_;
    std::function<std::uintptr_t(const std::string&)> sprites_;
    ImFont* font_ = nullptr;
    std::vector<Item> items_;
    std::vector<WidgetRect> layout_;
    std::vector<DrawnWidget> drawn_;
    Target pressed_;
    Ref<Button> hovered_;
    Ref<Button> focused_;
    Ref<Slider> focusedSlider_;
    bool pressActive_ = false;
    bool pointerOverUi_ = false;
    bool modalOpen_ = false;
    Ref<ModalPanel> topModal_;
    std::vector<Nav> navigation_;
    /// The focus kept aside under each open dialog: `under` is the dialog (or null, the screen) that was on
    /// top when it was kept, only compared, never followed.
    struct KeptFocus {
        const void* under;
        Ref<Button> button;
        Ref<Slider> slider;
    };
    std::vector<KeptFocus> focusBehind_;
    const void* focusUnder_ = nullptr;
    /// The UI scale this frame could take (1: as fitted to the window).
    float growth_ = 1;
    /// The scope's lens is drawn this frame (texts that keep clear of it move beside it), in a window of this
    /// size.
    bool scoped_ = false;
    int width_ = 0, height_ = 0;
    /// The UI scale asked for when `growth_` was found.
    float wantedGrowth_ = 1;
    std::size_t firstOnTop_ = 0; // items_ from here on belong to the modal panel on top
};

} // namespace qs
