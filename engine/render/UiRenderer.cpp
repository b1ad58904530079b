// [SECTION] layout   [SECTION] pointer   [SECTION] text   [SECTION] drawing   [SECTION] keyboard
// [SECTION] HUD and scope

#include "render/UiRenderer.h"

#include "audio/AudioDevice.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "render/InputState.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/LinkText.h"
#include "ui/RectTransform.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/WorldMarker.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace qs {

namespace {

/// The click of a button a player pressed, heard flat (it is not in the world), under the master volume.
void clickSound() {
    audio::device().play(audio::clip("ui_click"), 0.6f, false);
}

// Channels are clamped to 0..1 and rounded to the nearest byte, so 0.5 becomes 127.5 + 0.5 = 128.
// The dim factor scales red, green and blue but leaves alpha alone: a dimmed widget gets darker,
// not more transparent.
ImU32 toImColor(const Color& c, float dim = 1) {
    auto ch = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(ch(c.r * dim), ch(c.g * dim), ch(c.b * dim), ch(c.a));
}

// The left and top edges count as inside and the right and bottom edges do not, so two rectangles
// that share an edge never both claim the same point.
bool inside(float x, float y, float x0, float y0, float x1, float y1) {
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}

// Rich text runs: plain text and <link="name">shown</link> (or <link=name>), as LinkText reads them.
struct Run {
    std::string text;
    // -1 marks plain text; layoutText() copies this value into the tokens it makes, and a value of
    // 0 or more is treated as a link there.
    int link;
};

// Cuts the markup into alternating plain and link runs. For a <link="x">b</link> c the result is
// "a ", then "b" as a link, then " c", and the name stored is x without its quotes. Plain runs may
// be empty, for instance when a link opens the text; layoutText() finds no words in them.
std::vector<Run> parseRuns(const std::string& text, std::vector<std::string>* outLinkNames) {
    std::vector<Run> runs;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t open = text.find("<link=", i);
        // With no further tag, or one that lacks its '>' or its closing tag, the loop stops and
        // everything from i onward is kept as plain text. A half-written link is therefore shown
        // literally, not dropped.
        if (open == std::string::npos) break;
        std::size_t close = text.find('>', open);
        std::size_t end = close == std::string::npos ? std::string::npos : text.find("</link>", close);
        if (end == std::string::npos) break;
        // The 6 is the length of "<link=", so the substring runs from just after the equals sign
        // up to the '>'.
        std::string name = text.substr(open + 6, close - open - 6);
        // Quotes are stripped only when the same kind stands at both ends. The size check keeps a
        // lone quote character from counting as its own pair.
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
            name = name.substr(1, name.size() - 2);
        runs.push_back({text.substr(i, open - i), -1});
        int index = outLinkNames ? static_cast<int>(outLinkNames->size()) : 0;
        if (outLinkNames) outLinkNames->push_back(name);
        runs.push_back({text.substr(close + 1, end - close - 1), index});
        // The 7 is the length of "</link>"; the search resumes right behind it, which guarantees
        // progress on each pass.
        i = end + 7;
    }
    // The tail is pushed even when it is empty, so the result holds at least one run, also for
    // empty text.
    runs.push_back({text.substr(i), -1});
    return runs;
}

/// What a Text or a LinkText shows: its markup, size and colour.
struct TextLook {
    const std::string* markup;
    int fontSize;
    Color color;
};
TextLook textLook(GameObject& object, bool links) {
    if (links) {
        const auto* t = object.getComponent<LinkText>();
        return {&t->text, t->fontSize, t->color};
    }
    const auto* t = object.getComponent<Text>();
    return {&t->text, t->fontSize, t->color};
}

} // namespace

// Needs a current ImGui context, since the font goes into that context's atlas. The drawing code
// falls back to ImGui::GetFont() while font_ is null, so the renderer can also draw before this
// has run.
void UiRenderer::loadFonts() {
    ImGuiIO& io = ImGui::GetIO();
    std::error_code ec;
    // The error_code overload reports an unreadable path as false instead of throwing, so a bad
    // setting ends in the built-in font below.
    if (!settings_.fontPath.empty() && std::filesystem::is_regular_file(settings_.fontPath, ec)) {
        ImFontConfig config;
        config.OversampleH = 2;
        // Glyphs are rasterised at 32 pixels; the text calls pass their own size and scale from
        // there, so much larger text looks softer.
        font_ = io.Fonts->AddFontFromFileTTF(settings_.fontPath.c_str(), 32.0f, &config);
    }
    if (!font_) {
        log::warning("ui: font '" + settings_.fontPath + "' not found; using the built-in font");
        font_ = io.Fonts->AddFontDefault();
    }
}

// [SECTION] layout ---------------------------------------------------------------------------------------

void UiRenderer::collect(GameObject& obj, float x0, float y0, float x1, float y1, float scale, bool onTop) {
    if (!obj.activeInHierarchy()) return;
    if (!onTop && topModal_ && &topModal_->gameObject() == &obj) onTop = true;
    // Rect transforms place a widget inside its parent's rectangle; Y of anchors and positions points up.
    if (auto* rt = obj.getComponent<RectTransform>(); rt && rt->enabled() && !obj.getComponent<Canvas>()) {
        float axMin = x0 + (x1 - x0) * rt->anchorMin.x, axMax = x0 + (x1 - x0) * rt->anchorMax.x;
        float ayMin = y1 - (y1 - y0) * rt->anchorMin.y, ayMax = y1 - (y1 - y0) * rt->anchorMax.y;
        float w = (axMax - axMin) + rt->sizeDelta.x * scale;
        float h = (ayMin - ayMax) + rt->sizeDelta.y * scale;
        float px = axMin + (axMax - axMin) * rt->pivot.x + rt->anchoredPosition.x * scale;
        float py = ayMin - (ayMin - ayMax) * rt->pivot.y - rt->anchoredPosition.y * scale;
        x0 = px - w * rt->pivot.x;
        x1 = x0 + w;
        y1 = py + h * rt->pivot.y;
        y0 = y1 - h;
    }
    layout_.push_back({Ref<GameObject>(&obj), x0, y0, x1, y1});
    auto add = [&](ItemKind kind) { items_.push_back({kind, &obj, x0, y0, x1, y1, scale, onTop}); };
    auto* image = obj.getComponent<Image>();
    auto* button = obj.getComponent<Button>();
    if (image && image->enabled())
        add(ItemKind::Image);
    else if (button && button->enabled())
        add(ItemKind::ButtonFace);
    if (auto* s = obj.getComponent<Slider>(); s && s->enabled()) add(ItemKind::Slider);
    if (auto* t = obj.getComponent<Text>(); t && t->enabled()) {
        if (t->clearOfScope && scoped_)
            addBesideLens(*t, obj, scale, onTop);
        else
            add(ItemKind::Text);
    }
    if (auto* l = obj.getComponent<LinkText>(); l && l->enabled()) add(ItemKind::LinkText);
    for (Transform* child : obj.transform().children())
        collect(child->gameObject(), x0, y0, x1, y1, scale, onTop);
}

void UiRenderer::addBesideLens(const Text& text, GameObject& obj, float scale, bool onTop) {
    // The band right of the lens, between the plates of the top right corner and those of the bottom right:
    // the text wraps to its width at its own size, or smaller down to two thirds of it, else it is left out.
    const float w = static_cast<float>(std::max(width_, 1)), h = static_cast<float>(std::max(height_, 1));
    const float margin = 0.02f * h;
    const float x0 = w * 0.5f + kLensRadius * h + margin, x1 = w - margin;
    const float y0 = 0.3f * h, y1 = 0.7f * h;
    if (x1 - x0 < 0.08f * h) return;
    for (float size = scale; size >= scale * 0.66f; size *= 0.9f) {
        Item item{ItemKind::Text, &obj, x0, y0, x1, y1, size, onTop};
        const std::vector<Token> tokens =
            layoutText(text.text, false, static_cast<float>(text.fontSize) * size, item);
        const bool fits = std::all_of(tokens.begin(), tokens.end(), [&](const Token& t) {
            return t.y0 >= y0 && t.y1 <= y1 && t.x0 >= x0 - 0.5f && t.x1 <= x1 + 0.5f;
        });
        if (!fits) continue;
        layout_.back() = {Ref<GameObject>(&obj), x0, y0, x1, y1};
        items_.push_back(item);
        return;
    }
}

// [SECTION] pointer --------------------------------------------------------------------------------------

UiRenderer::Target UiRenderer::targetAt(float x, float y, bool& outOverGraphic) {
    outOverGraphic = false;
    Target t;
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        // Behind an open modal panel nothing takes the pointer: a press there lands on the backdrop.
        if (modalOpen_ && !it->onTop) {
            outOverGraphic = true;
            return t;
        }
        if (!inside(x, y, it->x0, it->y0, it->x1, it->y1)) continue;
        // A text's rectangle takes the pointer only where its words are: labels over a 3D view stay open.
        if (it->kind == ItemKind::Text || it->kind == ItemKind::LinkText) {
            bool onWord = false;
            const std::string& markup = it->kind == ItemKind::Text
                                            ? it->object->getComponent<Text>()->text
                                            : it->object->getComponent<LinkText>()->text;
            int fontSize = it->kind == ItemKind::Text ? it->object->getComponent<Text>()->fontSize
                                                      : it->object->getComponent<LinkText>()->fontSize;
            std::vector<std::string> names;
            for (const Token& tok : layoutText(markup, it->kind == ItemKind::LinkText,
                                               static_cast<float>(fontSize) * it->scale, *it)) {
                if (!inside(x, y, tok.x0, tok.y0, tok.x1, tok.y1)) continue;
                onWord = true;
                if (it->kind == ItemKind::LinkText && tok.link >= 0) {
                    parseRuns(markup, &names);
                    if (tok.link < static_cast<int>(names.size())) {
                        t.linkText = Ref<LinkText>(it->object->getComponent<LinkText>());
                        t.link = names[static_cast<std::size_t>(tok.link)];
                    }
                }
            }
            if (!onWord) continue;
        }
        outOverGraphic = true;
        if (t.linkText) return t;
        // The control is the nearest button or slider at or above the widget (a button's label is its child).
        for (Transform* tr = &it->object->transform(); tr; tr = tr->parent()) {
            GameObject& go = tr->gameObject();
            if (auto* b = go.getComponent<Button>(); b && b->enabled()) {
                t.button = Ref<Button>(b);
                return t;
            }
            if (auto* s = go.getComponent<Slider>(); s && s->enabled()) {
                t.slider = Ref<Slider>(s);
                return t;
            }
            if (go.getComponent<Canvas>()) break;
        }
        return t;
    }
    outOverGraphic = outOverGraphic || modalOpen_;
    return t;
}

bool UiRenderer::takesPointerAt(float x, float y) {
    bool over = false;
    targetAt(x, y, over);
    return over;
}

// [SECTION] text -----------------------------------------------------------------------------------------

std::vector<UiRenderer::Token> UiRenderer::layoutText(const std::string& markup, bool links, float size,
                                                      const Item& item) const {
    ImFont* font = font_ ? font_ : ImGui::GetFont();
    std::vector<Run> runs = links ? parseRuns(markup, nullptr) : std::vector<Run>{{markup, -1}};
    struct Word {
        std::string text;
        int link;
        bool spaceBefore;
        bool newline;
        float width;
    };
    std::vector<Word> words;
    const float maxWidth = std::max(item.x1 - item.x0, size);
    bool space = false, newline = false;
    for (const Run& run : runs) {
        std::size_t i = 0;
        while (i < run.text.size()) {
            char c = run.text[i];
            if (c == '\n') {
                newline = true;
                space = false;
                ++i;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') {
                space = true;
                ++i;
                continue;
            }
            std::size_t j = run.text.find_first_of(" \t\r\n", i);
            if (j == std::string::npos) j = run.text.size();
            std::string w = run.text.substr(i, j - i);
            float width = font->CalcTextSizeA(size, FLT_MAX, 0, w.c_str()).x;
            // A word wider than the box (a long address) is cut where the box ends, between characters
            // (never inside one), and goes on on the next line.
            while (width > maxWidth && w.size() > 1) {
                std::size_t cut = 1;
                for (std::size_t k = 1; k < w.size(); ++k) {
                    if ((static_cast<unsigned char>(w[k]) & 0xC0) == 0x80) continue;
                    if (font->CalcTextSizeA(size, FLT_MAX, 0, w.c_str(), w.c_str() + k).x > maxWidth) break;
                    cut = k;
                }
                while (cut < w.size() && (static_cast<unsigned char>(w[cut]) & 0xC0) == 0x80)
                    ++cut;
                std::string head = w.substr(0, cut);
                words.push_back(
                    {head, run.link, space, newline, font->CalcTextSizeA(size, FLT_MAX, 0, head.c_str()).x});
                space = false;
                newline = true;
                w.erase(0, cut);
                width = font->CalcTextSizeA(size, FLT_MAX, 0, w.c_str()).x;
            }
            words.push_back({std::move(w), run.link, space, newline, width});
            space = newline = false;
            i = j;
        }
    }
    float spaceWidth = font->CalcTextSizeA(size, FLT_MAX, 0, " ").x;
    // Break into lines, then place each line across the box (centred unless the text says otherwise) and
    // centre the block.
    std::vector<std::vector<std::size_t>> lines(1);
    std::vector<float> widths(1, 0);
    for (std::size_t i = 0; i < words.size(); ++i) {
        float add = (lines.back().empty() ? 0 : (words[i].spaceBefore ? spaceWidth : 0)) + words[i].width;
        if (!lines.back().empty() && (words[i].newline || widths.back() + add > maxWidth)) {
            lines.emplace_back();
            widths.push_back(0);
            add = words[i].width;
        }
        lines.back().push_back(i);
        widths.back() += add;
    }
    std::vector<Token> tokens;
    float lineHeight = size;
    float y = (item.y0 + item.y1) * 0.5f - lineHeight * static_cast<float>(lines.size()) * 0.5f;
    const Text* plain = links ? nullptr : item.object->getComponent<Text>();
    const float align = plain ? std::clamp(plain->alignment, 0.0f, 1.0f) : 0.5f;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        float x = item.x0 + (item.x1 - item.x0 - widths[l]) * align;
        for (std::size_t k = 0; k < lines[l].size(); ++k) {
            const Word& w = words[lines[l][k]];
            if (k > 0 && w.spaceBefore) x += spaceWidth;
            tokens.push_back({w.text, w.link, x, y, x + w.width, y + lineHeight});
            x += w.width;
        }
        y += lineHeight;
    }
    return tokens;
}

// [SECTION] drawing --------------------------------------------------------------------------------------

// A button's face: rounded, with a rim; lighter under the pointer, darker while pressed, grey and dim while
// it cannot be clicked, and ringed while the keyboard's focus is on it.
void UiRenderer::drawButtonFace(ImDrawList& dl, const Item& it, const Button& button, Color color) {
    ImGuiIO& io = ImGui::GetIO();
    bool over = inside(io.MousePos.x, io.MousePos.y, it.x0, it.y0, it.x1, it.y1);
    // Requires the pointer to be over the face as well, so dragging off a held button removes the
    // darkening, just as releasing there cancels the click.
    bool pressedHere = pressActive_ && pressed_.button.get() == &button && over;
    // While a press is active nothing is shown as hovered, so dragging across other buttons does
    // not light them up.
    bool hovered = !pressActive_ && hovered_.get() == &button;
    if (!button.clickable()) {
        // The weighted sum is the colour's brightness, halved and lifted a little: white ends at
        // 0.62 and black at 0.12, so even a dark button stays visible when it is disabled.
        float grey = (color.r * 0.3f + color.g * 0.59f + color.b * 0.11f) * 0.5f + 0.12f;
        color = {grey, grey, grey, color.a};
    } else if (pressedHere) {
        color = {color.r * 0.7f, color.g * 0.7f, color.b * 0.7f, color.a};
    } else if (hovered) {
        // Moves a quarter of the way towards white, which cannot leave the 0..1 range: 0.6 becomes
        // 0.7.
        color = {color.r + (1 - color.r) * 0.25f, color.g + (1 - color.g) * 0.25f,
                 color.b + (1 - color.b) * 0.25f, color.a};
    }
    // The corner radius is capped at 30% of the height so that the corners of a flat button do not
    // meet.
    float rounding = std::min(8 * it.scale, (it.y1 - it.y0) * 0.3f);
    float rim = std::max(1.5f, 2 * it.scale);
    dl.AddRectFilled({it.x0, it.y0}, {it.x1, it.y1}, toImColor(color), rounding);
    // A lighter top half gives the face some depth.
    dl.AddRectFilled({it.x0 + rim, it.y0 + rim}, {it.x1 - rim, (it.y0 + it.y1) * 0.5f},
                     toImColor({1, 1, 1, button.clickable() ? 0.08f : 0.03f}), rounding);
    dl.AddRect({it.x0, it.y0}, {it.x1, it.y1},
               toImColor(button.clickable() ? Color{1, 1, 1, 0.55f} : Color{0.6f, 0.6f, 0.6f, 0.35f}),
               rounding, 0, rim);
    if (focused_.get() == &button)
        dl.AddRect({it.x0 - 3 * rim, it.y0 - 3 * rim}, {it.x1 + 3 * rim, it.y1 + 3 * rim},
                   toImColor({1.0f, 0.85f, 0.2f, 1}), rounding + 3 * rim, 0, 1.5f * rim);
}

void UiRenderer::drawItem(ImDrawList& dl, const Item& it) {
    ImFont* font = font_ ? font_ : ImGui::GetFont();
    Button* button = it.object->getComponent<Button>();
    // The label of a button that cannot be clicked is dimmed with it.
    Button* owner = button;
    for (Transform* tr = it.object->transform().parent(); !owner && tr; tr = tr->parent())
        if (tr->gameObject().getComponent<Canvas>())
            break;
        else if (auto* b = tr->gameObject().getComponent<Button>(); b && b->enabled())
            owner = b;
    float dim = owner && !owner->clickable() ? 0.6f : 1.0f;
    switch (it.kind) {
    case ItemKind::Image: {
        const Image* image = it.object->getComponent<Image>();
        if (button) {
            drawButtonFace(dl, it, *button, image->color);
            break;
        }
        const float fill = image->fillAmount();
        float right = it.x0 + (it.x1 - it.x0) * fill;
        if (right <= it.x0) break;
        // A sprite is stretched over the rectangle and tinted by the colour; filled in part, it is cut, not
        // squeezed.
        std::uintptr_t sprite = image->sprite.empty() || !sprites_ ? 0 : sprites_(image->sprite);
        if (sprite)
            dl.AddImage(reinterpret_cast<ImTextureID>(sprite), {it.x0, it.y0}, {right, it.y1}, {0, 0},
                        {fill, 1}, toImColor(image->color));
        else
            dl.AddRectFilled({it.x0, it.y0}, {right, it.y1}, toImColor(image->color));
        break;
    }
    case ItemKind::ButtonFace:
        drawButtonFace(dl, it, *button, {0.85f, 0.85f, 0.85f, 1});
        break;
    case ItemKind::Slider: {
        const Slider* s = it.object->getComponent<Slider>();
        float cy = (it.y0 + it.y1) * 0.5f, half = std::max((it.y1 - it.y0) * 0.15f, 2.0f);
        float x = it.x0 + (it.x1 - it.x0) * s->value();
        float d = s->interactable ? 1.0f : 0.55f;
        dl.AddRectFilled({it.x0, cy - half}, {it.x1, cy + half}, toImColor({0.3f, 0.3f, 0.3f, 0.9f}, d),
                         half);
        dl.AddRectFilled({it.x0, cy - half}, {x, cy + half}, toImColor({0.3f, 0.6f, 1.0f, 1}, d), half);
        dl.AddCircleFilled({x, cy}, std::max((it.y1 - it.y0) * 0.4f, 4.0f),
                           toImColor({0.95f, 0.95f, 0.95f, 1}, d));
        if (focusedSlider_.get() == s)
            dl.AddCircle({x, cy}, std::max((it.y1 - it.y0) * 0.4f, 4.0f) + 3 * it.scale,
                         toImColor({1.0f, 0.85f, 0.2f, 1}), 0, 3 * it.scale);
        break;
    }
    case ItemKind::Text:
    case ItemKind::LinkText: {
        bool links = it.kind == ItemKind::LinkText;
        const TextLook look = textLook(*it.object, links);
        const std::string& markup = *look.markup;
        const Color color = look.color;
        float size = std::max(static_cast<float>(look.fontSize), 1.0f) * it.scale;
        const std::vector<Token> tokens = layoutText(markup, links, size, it);
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const Token& tok = tokens[i];
            ImU32 col = tok.link >= 0 ? toImColor({0.1f, 0.35f, 0.95f, color.a}) : toImColor(color, dim);
            dl.AddText(font, size, {tok.x0, tok.y0}, col, tok.text.c_str());
            if (tok.link < 0) continue;
            // One line under a link of several words on a line, across the spaces between them too.
            const Token* before = i > 0 ? &tokens[i - 1] : nullptr;
            const float from =
                before && before->link == tok.link && before->y0 == tok.y0 ? before->x1 : tok.x0;
            dl.AddLine({from, tok.y1 - 1}, {tok.x1, tok.y1 - 1}, col, std::max(1.0f, size / 16));
        }
        break;
    }
    }
}

void UiRenderer::draw(Runtime& runtime, int width, int height, const HudInfo& hud, const ViewInfo& view,
                      bool touchUi) {
    drawn_.clear();
    float w = static_cast<float>(std::max(width, 1)), h = static_cast<float>(std::max(height, 1));
    scoped_ = hud.crosshair && view.hasCamera && view.fieldOfView < settings_.scopeFieldOfView;
    width_ = width;
    height_ = height;
    ModalPanel* top = ModalPanel::top(runtime);
    topModal_ = Ref<ModalPanel>(top);
    modalOpen_ = top != nullptr;
    // The safe area: what is left of the window inside the insets (never less than a pixel).
    const float sx0 = std::clamp(settings_.safeLeft, 0.0f, w - 1),
                sy0 = std::clamp(settings_.safeTop, 0.0f, h - 1);
    const float sx1 = std::max(w - std::max(settings_.safeRight, 0.0f), sx0 + 1);
    const float sy1 = std::max(h - std::max(settings_.safeBottom, 0.0f), sy0 + 1);

    // Top-level canvases in sorting order; a canvas inside another is drawn with its parent.
    std::vector<Canvas*> canvases;
    for (Canvas* c : runtime.findObjectsOfType<Canvas>()) {
        if (!c->enabled()) continue;
        bool nested = false;
        for (Transform* p = c->transform().parent(); p && !nested; p = p->parent())
            nested = p->gameObject().getComponent<Canvas>() != nullptr;
        if (!nested) canvases.push_back(c);
    }
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    auto layOut = [&](float growth) {
        items_.clear();
        layout_.clear();
        for (Canvas* c : canvases) {
            // Fit the reference rectangle into the safe area: whatever the window's shape, a widget placed
            // inside the reference rectangle stays on screen. The player's UI scale grows or shrinks that.
            float rw = std::max(c->referenceResolution.x, 1.0f),
                  rh = std::max(c->referenceResolution.y, 1.0f);
            float scale = std::min((sx1 - sx0) / rw, (sy1 - sy0) / rh) * growth;
            collect(c->gameObject(), sx0, sy0, sx1, sy1, scale, false);
        }
        // The modal panel on top is drawn last and takes the pointer first.
        auto split =
            std::stable_partition(items_.begin(), items_.end(), [](const Item& i) { return !i.onTop; });
        firstOnTop_ = static_cast<std::size_t>(split - items_.begin());
    };
    // The UI scale: smaller always fits; larger grows the screens and the HUD only as far as everything
    // still lies inside the window without overlapping, so at a size where the screens fill the window
    // already they stay as they are.
    const float wanted = std::clamp(displaySettings().uiScale, 0.75f, 2.0f);
    if (wanted <= 1) {
        growth_ = wanted;
        layOut(growth_);
    } else {
        ImDrawList scratch(ImGui::GetDrawListSharedData());
        auto fitsAt = [&](float growth) {
            growth_ = growth; // the HUD reads it
            layOut(growth);
            scratch._ResetForNewFrame();
            scratch.PushTextureID(ImGui::GetIO().Fonts->TexID);
            scratch.PushClipRectFullScreen();
            drawn_.clear();
            drawHud(scratch, width, height, hud, view, touchUi);
            drawCaptions(scratch, width, height, hud);
            for (const Item& it : items_)
                recordDrawn(it);
            const bool fits = fitsWindow(w, h);
            drawn_.clear();
            return fits;
        };
        // From last frame's size (or the wanted one, when the player changed it): a layout that no longer
        // fits shrinks within this frame; one that fits grows a step a frame towards the wanted size, so a
        // screen that stays as it is costs two trial layouts a frame, not a search.
        float g = wanted == wantedGrowth_ ? std::clamp(growth_, 1.0f, wanted) : wanted;
        wantedGrowth_ = wanted;
        if (fitsAt(g)) {
            const float up = std::min(g + 0.1f, wanted);
            if (up > g && fitsAt(up)) g = up;
        } else {
            do
                g = std::max(1.0f, g - 0.1f);
            while (g > 1 && !fitsAt(g));
        }
        growth_ = g;
        layOut(growth_);
    }

    // Pointer: the topmost widget under it takes it.
    ImGuiIO& io = ImGui::GetIO();
    bool valid = ImGui::IsMousePosValid(&io.MousePos);
    bool over = false;
    Target under = valid ? targetAt(io.MousePos.x, io.MousePos.y, over) : Target{};
    pointerOverUi_ = over || io.WantCaptureMouse;
    hovered_ = under.button;
    keyboard(runtime, hud.visible);
    if (io.MouseClicked[0] && over) {
        pressed_ = under;
        pressActive_ = true;
    }
    if (pressActive_ && io.MouseDown[0]) {
        if (Slider* s = pressed_.slider.get(); s && s->interactable) {
            for (const Item& it : items_) {
                if (it.object != &s->gameObject() || it.kind != ItemKind::Slider) continue;
                float v = (io.MousePos.x - it.x0) / std::max(it.x1 - it.x0, 1.0f);
                runtime.post([slider = pressed_.slider, value = std::clamp(v, 0.0f, 1.0f)] {
                    if (Slider* s = slider.get(); s && s->interactable && s->isActiveAndEnabled())
                        s->setValue(value, Slider::By::Outside);
                });
                break;
            }
        }
    }
    if (pressActive_ && !io.MouseDown[0]) {
        if (pressed_.any() && under.sameAs(pressed_)) {
            // The widgets may have changed by then: click() refuses a button that is no longer clickable.
            if (pressed_.button)
                runtime.post([b = pressed_.button] {
                    if (Button* button = b.get(); button && button->click(Button::By::Outside)) clickSound();
                });
            if (pressed_.linkText)
                runtime.post([l = pressed_.linkText, name = pressed_.link] {
                    if (LinkText* link = l.get()) link->tap(name, LinkText::By::Outside);
                });
        }
        pressActive_ = false;
        pressed_ = {};
    }

    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    // The markers belong to the 3D view: under the scope's black surround and the HUD.
    if (hud.visible && !hud.bulletCamera) drawMarkers(dl, runtime, width, height, view);
    drawHud(dl, width, height, hud, view, touchUi);
    drawCaptions(dl, width, height, hud);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i == firstOnTop_ && top) dl.AddRectFilled({0, 0}, {w, h}, toImColor(top->backdrop));
        drawItem(dl, items_[i]);
        recordDrawn(items_[i]);
    }
    if (top && firstOnTop_ == items_.size()) dl.AddRectFilled({0, 0}, {w, h}, toImColor(top->backdrop));
}

void UiRenderer::recordDrawn(const Item& it) {
    DrawnWidget d{Ref<GameObject>(it.object), it.x0, it.y0, it.x1, it.y1, it.onTop, false};
    switch (it.kind) {
    case ItemKind::Image: {
        const Image* image = it.object->getComponent<Image>();
        if (it.object->getComponent<Button>()) break;
        const bool hasSprite = !image->sprite.empty() && sprites_ && sprites_(image->sprite);
        if ((image->color.a < 0.02f && !hasSprite) || image->fillAmount() <= 0) return;
        d.x1 = it.x0 + (it.x1 - it.x0) * image->fillAmount();
        d.image = true;
        break;
    }
    case ItemKind::ButtonFace:
    case ItemKind::Slider:
        break;
    case ItemKind::Text:
    case ItemKind::LinkText: {
        bool links = it.kind == ItemKind::LinkText;
        const TextLook look = textLook(*it.object, links);
        std::vector<Token> tokens =
            layoutText(*look.markup, links, std::max(static_cast<float>(look.fontSize), 1.0f) * it.scale, it);
        if (tokens.empty()) return;
        d.x0 = d.y0 = FLT_MAX;
        d.x1 = d.y1 = -FLT_MAX;
        for (const Token& t : tokens) {
            d.x0 = std::min(d.x0, t.x0), d.y0 = std::min(d.y0, t.y0);
            d.x1 = std::max(d.x1, t.x1), d.y1 = std::max(d.y1, t.y1);
        }
        break;
    }
    }
    drawn_.push_back(d);
}

bool UiRenderer::fitsWindow(float w, float h) const {
    auto ancestor = [](const GameObject* a, const GameObject* b) {
        for (const Transform* t = &b->transform(); t; t = t->parent())
            if (&t->gameObject() == a) return true;
        return false;
    };
    for (std::size_t j = 0; j < drawn_.size(); ++j) {
        const DrawnWidget& b = drawn_[j];
        if (modalOpen_ && !b.onTop && b.object) continue; // behind the dialog's backdrop
        if (b.x0 < -1 || b.y0 < -1 || b.x1 > w + 1 || b.y1 > h + 1) return false;
        for (std::size_t i = 0; i < j; ++i) {
            const DrawnWidget& a = drawn_[i];
            if (a.onTop != b.onTop && a.object && b.object) continue;
            if (modalOpen_ && (!a.onTop || !b.onTop)) continue;
            if (std::min(a.x1, b.x1) - std::max(a.x0, b.x0) <= 1 ||
                std::min(a.y1, b.y1) - std::max(a.y0, b.y0) <= 1)
                continue;
            const GameObject* ao = a.object.get();
            const GameObject* bo = b.object.get();
            if (ao && bo && (ancestor(ao, bo) || ancestor(bo, ao))) continue;
            // A picture that holds the other whole is its backdrop.
            if (a.image && a.x0 <= b.x0 + 1 && a.y0 <= b.y0 + 1 && a.x1 >= b.x1 - 1 && a.y1 >= b.y1 - 1)
                continue;
            return false;
        }
    }
    return true;
}

// [SECTION] keyboard -------------------------------------------------------------------------------------

void UiRenderer::keyboard(Runtime& runtime, bool hudVisible) {
    // The controls a player can reach, in drawing order (top to bottom in a scene file): clickable buttons
    // and sliders that can be moved.
    std::vector<Component*> controls;
    for (const Item& it : items_) {
        if (modalOpen_ && !it.onTop) continue;
        Component* c = nullptr;
        if (it.kind == ItemKind::Image || it.kind == ItemKind::ButtonFace) {
            if (Button* b = it.object->getComponent<Button>(); b && b->clickable()) c = b;
        } else if (it.kind == ItemKind::Slider) {
            if (Slider* sl = it.object->getComponent<Slider>(); sl && sl->interactable) c = sl;
        }
        if (c && std::find(controls.begin(), controls.end(), c) == controls.end()) controls.push_back(c);
    }
    // A dialog opened over the focus keeps it aside; when that dialog closes, the focus comes back to where
    // it was (the button that opened the dialog), as long as that control is still there.
    const void* top = topModal_.get();
    if (top != focusUnder_) {
        auto back = std::find_if(focusBehind_.begin(), focusBehind_.end(),
                                 [top](const KeptFocus& k) { return k.under == top; });
        if (back != focusBehind_.end()) {
            focused_ = back->button;
            focusedSlider_ = back->slider;
            focusBehind_.erase(back, focusBehind_.end());
        } else {
            focusBehind_.push_back({focusUnder_, focused_, focusedSlider_});
            focused_ = {};
            focusedSlider_ = {};
        }
        focusUnder_ = top;
    }
    Component* focused =
        focused_ ? static_cast<Component*>(focused_.get()) : static_cast<Component*>(focusedSlider_.get());
    auto at = std::find(controls.begin(), controls.end(), focused);
    if (at == controls.end()) focused_ = {}, focusedSlider_ = {};
    ImGuiIO& io = ImGui::GetIO();
    std::vector<Nav> steps;
    steps.swap(navigation_);
    if (!io.WantCaptureKeyboard) {
        auto key = [](ImGuiKey k) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(k)); };
        // Tab and Shift+Tab walk the controls in order; the arrows move the focus on screen, as the d-pad.
        if (key(ImGuiKey_Tab) && !controls.empty()) {
            const int n = static_cast<int>(controls.size()), by = io.KeyShift ? -1 : 1;
            const int index = at == controls.end() ? (by > 0 ? 0 : n - 1)
                                                   : (static_cast<int>(at - controls.begin()) + by + n) % n;
            focus(controls[static_cast<std::size_t>(index)]);
            return;
        }
        // Escape backs out (in the mission without a dialog it is the pause key instead).
        if (key(ImGuiKey_Escape) && (topModal_ || !hudVisible)) steps.push_back(Nav::Back);
        if (key(ImGuiKey_UpArrow)) steps.push_back(Nav::Up);
        if (key(ImGuiKey_DownArrow)) steps.push_back(Nav::Down);
        if (key(ImGuiKey_LeftArrow)) steps.push_back(Nav::Left);
        if (key(ImGuiKey_RightArrow)) steps.push_back(Nav::Right);
        // Enter clicks the focused button; so does Space outside the mission, where Space fires.
        if (key(ImGuiKey_Enter) || key(ImGuiKey_KeyPadEnter) || (!hudVisible && key(ImGuiKey_Space)))
            steps.push_back(Nav::Activate);
    }
    const bool menus = !hudVisible || topModal_;
    for (Nav nav : steps)
        step(runtime, nav, controls, menus);
}

void UiRenderer::focus(Component* control) {
    focused_ = {};
    focusedSlider_ = {};
    if (auto* b = dynamic_cast<Button*>(control))
        focused_ = Ref<Button>(b);
    else if (auto* sl = dynamic_cast<Slider*>(control))
        focusedSlider_ = Ref<Slider>(sl);
}

void UiRenderer::step(Runtime& runtime, Nav nav, const std::vector<Component*>& controls, bool menus) {
    auto click = [&runtime](const Ref<Button>& b) {
        runtime.post([b] {
            if (Button* button = b.get(); button && button->click(Button::By::Outside)) clickSound();
        });
    };
    if (nav == Nav::Back) {
        // The dialog on top closes by its cancel (its Close or No); a screen goes back by its Back button.
        if (ModalPanel* top = topModal_.get()) {
            if (top->cancel) click(top->cancel);
            return;
        }
        for (Component* c : controls)
            if (auto* b = dynamic_cast<Button*>(c); b && b->gameObject().name() == "Back") {
                click(Ref<Button>(b));
                return;
            }
        return;
    }
    if (nav == Nav::Activate) {
        if (focused_) {
            click(focused_);
        } else if (menus && !controls.empty()) {
            // Nothing focused yet: a dialog with one button (a notice and its OK) takes it at once; anywhere
            // else the first press shows the focus, as the first step does.
            auto* only =
                controls.size() == 1 && topModal_ ? dynamic_cast<Button*>(controls.front()) : nullptr;
            if (only)
                click(Ref<Button>(only));
            else
                focus(controls.front());
        }
        return;
    }
    if (controls.empty()) return;
    // Left and right move a focused slider by a twentieth; elsewhere they move the focus like the others.
    if (Slider* slider = focusedSlider_.get(); slider && (nav == Nav::Left || nav == Nav::Right)) {
        runtime.post([ref = focusedSlider_, value = slider->value() + (nav == Nav::Right ? 0.05f : -0.05f)] {
            if (Slider* s = ref.get(); s && s->interactable && s->isActiveAndEnabled())
                s->setValue(value, Slider::By::Outside);
        });
        return;
    }
    // Where each control is on screen: the centre of its widget.
    auto centre = [this](Component* c, float& x, float& y) {
        for (const Item& it : items_)
            if (it.object == &c->gameObject()) {
                x = (it.x0 + it.x1) * 0.5f, y = (it.y0 + it.y1) * 0.5f;
                return true;
            }
        return false;
    };
    Component* current =
        focused_ ? static_cast<Component*>(focused_.get()) : static_cast<Component*>(focusedSlider_.get());
    float fx = 0, fy = 0;
    if (!current || !centre(current, fx, fy)) {
        // The first step shows the focus: on the first control (or the last, going up or left).
        focus(nav == Nav::Up || nav == Nav::Left ? controls.back() : controls.front());
        return;
    }
    // The nearest control whose centre lies that way, distance across the way counting double, so that the
    // focus keeps to a row or a column; with none that way, the focus stays.
    Component* best = nullptr;
    float bestCost = FLT_MAX;
    for (Component* c : controls) {
        float x, y;
        if (c == current || !centre(c, x, y)) continue;
        const float dx = x - fx, dy = y - fy;
        const bool vertical = nav == Nav::Up || nav == Nav::Down;
        const float along = nav == Nav::Up ? -dy : nav == Nav::Down ? dy : nav == Nav::Left ? -dx : dx;
        const float across = vertical ? dx : dy;
        if (along <= 1) continue;
        const float cost = along + 2 * std::abs(across);
        if (cost < bestCost) bestCost = cost, best = c;
    }
    if (best) focus(best);
}

// [SECTION] HUD and scope -------------------------------------------------------------------------------

void UiRenderer::fireButtonCircle(int width, int height, float& x, float& y, float& r) {
    // The size follows the height alone, so the button keeps its shape on wide screens. At a
    // height of 1000 the radius is 90 and the centre lies 198 from the right and bottom edges.
    // drawHud() sets the ammunition plate from the same 0.09, so change the two together.
    r = 0.09f * static_cast<float>(height);
    x = static_cast<float>(width) - 2.2f * r;
    y = static_cast<float>(height) - 2.2f * r;
}

void UiRenderer::scopeButtonCircle(int index, int width, int height, float& x, float& y, float& r) {
    float fx, fy, fr;
    fireButtonCircle(width, height, fx, fy, fr);
    r = 0.6f * fr;
    x = fx - fr - 1.5f * r - static_cast<float>(index) * 2.4f * r;
    y = fy + 0.2f * fr;
}

float UiRenderer::pixelsPerMil(int height, float fieldOfView) {
    const float half = std::clamp(fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad;
    return 0.5f * static_cast<float>(height) / std::tan(half) * 0.001f;
}

void UiRenderer::drawScope(ImDrawList& dl, int width, int height, float fieldOfView, const HudInfo& hud) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float cx = w * 0.5f, cy = h * 0.5f, r = h * kLensRadius;
    ImU32 black = IM_COL32(0, 0, 0, 255);
    // The black surround: one ring of quads from the lens's edge to beyond the screen's corners, written
    // without ImGui's anti-aliased fringes. Neighbouring quads share their edge vertices, so nothing of the
    // view shows between them.
    const int segments = 128;
    const float outer = std::sqrt(w * w + h * h);
    dl.PrimReserve(segments * 6, segments * 2);
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    const auto base = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
    for (int i = 0; i < segments; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / segments;
        float c = std::cos(a), s = std::sin(a);
        dl.PrimWriteVtx({cx + c * r, cy + s * r}, uv, black);
        dl.PrimWriteVtx({cx + c * outer, cy + s * outer}, uv, black);
    }
    for (int i = 0; i < segments; ++i) {
        auto in0 = static_cast<ImDrawIdx>(base + 2 * i), out0 = static_cast<ImDrawIdx>(in0 + 1);
        auto in1 = static_cast<ImDrawIdx>(base + 2 * ((i + 1) % segments)),
             out1 = static_cast<ImDrawIdx>(in1 + 1);
        dl.PrimWriteIdx(in0);
        dl.PrimWriteIdx(out0);
        dl.PrimWriteIdx(out1);
        dl.PrimWriteIdx(in0);
        dl.PrimWriteIdx(out1);
        dl.PrimWriteIdx(in1);
    }
    // A soft inner edge (the polygon's own edge is hard) and the lens's rim.
    dl.AddCircle({cx, cy}, r + 1, black, segments, 4);
    dl.AddCircle({cx, cy}, r - 3, IM_COL32(0, 0, 0, 110), segments, 6);
    // The reticle, in the first focal plane: fine lines with thicker posts towards the rim, hash marks a
    // true milliradian apart at every zoom (a 1 m target at 1000 m spans one), numbered every five, a gap at
    // the centre and a lit dot in it that stays visible against a dark night. Where the marks would crowd,
    // they thin out to every second, fifth or tenth milliradian.
    float t = std::max(1.0f, h / 500);
    ImU32 line = IM_COL32(5, 5, 5, 235);
    float gap = r * 0.04f, reach = r * 0.62f;
    dl.AddLine({cx - reach, cy}, {cx - gap, cy}, line, t);
    dl.AddLine({cx + gap, cy}, {cx + reach, cy}, line, t);
    dl.AddLine({cx, cy - reach}, {cx, cy - gap}, line, t);
    dl.AddLine({cx, cy + gap}, {cx, cy + reach}, line, t);
    dl.AddLine({cx - r, cy}, {cx - reach, cy}, line, 4 * t);
    dl.AddLine({cx + reach, cy}, {cx + r, cy}, line, 4 * t);
    dl.AddLine({cx, cy + reach}, {cx, cy + r}, line, 4 * t);
    const float perMil = pixelsPerMil(height, fieldOfView);
    const float minSpacing = 6 * t;
    int every = 1;
    for (int step : {1, 2, 5, 10})
        if ((every = step) * perMil >= minSpacing) break;
    ImFont* markFont = font_ ? font_ : ImGui::GetFont();
    const float markSize = std::max(11.0f, h / 56);
    for (int mil = every; static_cast<float>(mil) * perMil <= reach; mil += every) {
        const float o = static_cast<float>(mil) * perMil;
        const bool major = mil % 5 == 0;
        const float tick = (major ? 2.4f : 1.3f) * markSize * 0.35f;
        for (float side : {-1.0f, 1.0f}) {
            dl.AddLine({cx + side * o, cy - tick}, {cx + side * o, cy + tick}, line, t);
            dl.AddLine({cx - tick, cy + side * o}, {cx + tick, cy + side * o}, line, t);
        }
        if (major && 5 * perMil >= 2.2f * markSize) {
            char n[8];
            std::snprintf(n, sizeof n, "%d", mil);
            ImVec2 sz = markFont->CalcTextSizeA(markSize, FLT_MAX, 0, n);
            dl.AddText(markFont, markSize, {cx + 1.6f * tick, cy + o - sz.y * 0.5f}, line, n);
            dl.AddText(markFont, markSize, {cx + o - sz.x * 0.5f, cy + 1.3f * tick}, line, n);
        }
    }
    // Half milliradians below the centre, where holds over for drop are read.
    if (every == 1 && 0.5f * perMil >= minSpacing)
        for (int half = 1; static_cast<float>(half) * 0.5f * perMil <= reach; half += 2) {
            const float o = static_cast<float>(half) * 0.5f * perMil;
            dl.AddLine({cx - markSize * 0.25f, cy + o}, {cx + markSize * 0.25f, cy + o}, line, t);
        }
    // The lit centre dot is a fine point: a fifth of a milliradian across where the scope magnifies that
    // far, never less than about two pixels at 720 lines, so it marks the aim without covering a torso at
    // range through a low power (at 2.2x, 100 m, a torso spans four or five milliradians, six pixels).
    dl.AddCircleFilled({cx, cy}, std::max(0.1f * perMil, 0.75f * t), IM_COL32(255, 40, 30, 255), 12);
    // Where the shot strikes for the range under the reticle: an open green ring, where the game shows it.
    if (hud.impactMark) {
        const float ix = cx + hud.impactRightMils * perMil, iy = cy + hud.impactDownMils * perMil;
        if ((ix - cx) * (ix - cx) + (iy - cy) * (iy - cy) < r * r) {
            dl.AddCircle({ix, iy}, 4.5f * t, IM_COL32(0, 0, 0, 200), 16, 3 * t);
            dl.AddCircle({ix, iy}, 4.5f * t, IM_COL32(90, 255, 120, 255), 16, 1.5f * t);
        }
    }
    // The magnification, under the lens.
    float zoom = std::tan(30 * kDeg2Rad) / std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
    char label[16];
    std::snprintf(label, sizeof label, "%.1fx", static_cast<double>(zoom));
    ImFont* font = font_ ? font_ : ImGui::GetFont();
    float size = std::max(14.0f, h / 30);
    ImVec2 sz = font->CalcTextSizeA(size, FLT_MAX, 0, label);
    dl.AddText(font, size, {cx - sz.x * 0.5f, cy + r + (h - cy - r - sz.y) * 0.5f},
               IM_COL32(220, 220, 220, 255), label);
}

void UiRenderer::drawHud(ImDrawList& dl, int width, int height, const HudInfo& hud, const ViewInfo& view,
                         bool touchUi) {
    bool scoped = view.hasCamera && view.fieldOfView < settings_.scopeFieldOfView;
    if (scoped && hud.crosshair) drawScope(dl, width, height, view.fieldOfView, hud);
    if (!hud.visible || hud.bulletCamera) return;
    ImFont* font = font_ ? font_ : ImGui::GetFont();
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float size = std::max(14.0f, h / 24) * growth_, small = size * 0.6f, pad = size * 0.35f;
    ImU32 white = IM_COL32(255, 255, 255, 240), dim = IM_COL32(255, 255, 255, 150),
          shadow = IM_COL32(0, 0, 0, 170), plate = IM_COL32(10, 14, 20, 150);
    auto text = [&](float x, float y, const std::string& s, ImU32 col, float sz) {
        dl.AddText(font, sz, {x + 2, y + 2}, shadow, s.c_str());
        dl.AddText(font, sz, {x, y}, col, s.c_str());
    };
    auto measure = [&](const std::string& s, float sz) {
        return font->CalcTextSizeA(sz, FLT_MAX, 0, s.c_str());
    };
    if (hud.crosshair && !scoped) {
        float cx = w * 0.5f, cy = h * 0.5f, a = h / 40, g = h / 160;
        for (ImU32 col : {shadow, white}) {
            float o = col == shadow ? 1.0f : 0.0f;
            dl.AddLine({cx - a + o, cy + o}, {cx - g + o, cy + o}, col, 2);
            dl.AddLine({cx + g + o, cy + o}, {cx + a + o, cy + o}, col, 2);
            dl.AddLine({cx + o, cy - a + o}, {cx + o, cy - g + o}, col, 2);
            dl.AddLine({cx + o, cy + g + o}, {cx + o, cy + a + o}, col, 2);
        }
    }
    // Targets left, top left: a plate with a label, the count, and one mark per target (struck through
    // when down), so the state reads by shape as well as by number.
    float belowTargets = size * 0.5f; // where the next plate on the left starts
    if (hud.targetsNeeded >= 0) {
        int left = std::max(hud.targetsNeeded - hud.targetsKilled, 0);
        std::string count = std::to_string(left) + (left == 1 ? " target left" : " targets left");
        ImVec2 sz = measure(count, size);
        int marks = std::min(hud.targetsNeeded, 12);
        float mark = small * 0.9f;
        float plateW = std::max(sz.x, static_cast<float>(marks) * (mark + 6)) + 2 * pad;
        float x0 = size * 0.6f, y0 = size * 0.5f;
        dl.AddRectFilled({x0, y0}, {x0 + plateW, y0 + sz.y + mark + 3 * pad}, plate, pad);
        drawn_.push_back({{}, x0, y0, x0 + plateW, y0 + sz.y + mark + 3 * pad});
        belowTargets = y0 + sz.y + mark + 3 * pad + pad;
        text(x0 + pad, y0 + pad, count, white, size);
        for (int i = 0; i < marks; ++i) {
            float mx = x0 + pad + static_cast<float>(i) * (mark + 6) + mark * 0.5f,
                  my = y0 + 2 * pad + sz.y + mark * 0.5f;
            bool down = i < hud.targetsKilled;
            dl.AddCircle({mx, my}, mark * 0.45f, down ? dim : white, 16, 2);
            dl.AddLine({mx - mark * 0.45f, my}, {mx + mark * 0.45f, my}, down ? dim : white, 1.5f);
            dl.AddLine({mx, my - mark * 0.45f}, {mx, my + mark * 0.45f}, down ? dim : white, 1.5f);
            if (down)
                dl.AddLine({mx - mark * 0.5f, my + mark * 0.5f}, {mx + mark * 0.5f, my - mark * 0.5f}, white,
                           3);
        }
    }
    drawShotReadings(dl, height, hud, belowTargets);
    // Distance of the last hit, top right.
    if (hud.lastHitDistance >= 0) {
        char d[32];
        std::snprintf(d, sizeof d, "%d m", static_cast<int>(hud.lastHitDistance + 0.5f));
        const std::string label = "LAST HIT";
        ImVec2 sz = measure(d, size), lz = measure(label, small);
        float plateW = std::max(sz.x, lz.x) + 2 * pad;
        // Under the screen's own corner buttons, whatever the window's shape.
        float fit = std::min(w / 1280.0f, h / 720.0f);
        float x1 = w - size * 0.6f, y0 = std::max(settings_.hudCornerClearance * fit * growth_, size * 0.5f);
        float x0 = x1 - plateW;
        dl.AddRectFilled({x0, y0}, {x1, y0 + lz.y + sz.y + 2 * pad}, plate, pad);
        drawn_.push_back({{}, x0, y0, x1, y0 + lz.y + sz.y + 2 * pad});
        text(x0 + pad, y0 + pad * 0.6f, label, dim, small);
        text(x0 + pad, y0 + pad * 0.6f + lz.y, d, white, size);
    }
    float aboveAmmo = h; // where the ammunition's plate starts, bottom right
    // Ammunition, bottom right: a cartridge per round in the magazine, then the magazine and spare counts.
    if (hud.magazine >= 0 || hud.spare >= 0) {
        int mag = std::max(hud.magazine, 0), spare = std::max(hud.spare, 0);
        std::string ammo = std::to_string(mag) + " / " + std::to_string(spare);
        ImVec2 sz = measure(ammo, size);
        float bottom = touchUi ? h - 4.6f * 0.09f * h : h - size * 0.6f;
        float roundW = small * 0.42f, roundH = small * 1.4f;
        int shown = std::min(mag, 12);
        float roundsW = static_cast<float>(shown) * (roundW + 4);
        float plateW = sz.x + roundsW + 3 * pad;
        float x1 = w - size * 0.6f, x0 = x1 - plateW, y0 = bottom - sz.y - 2 * pad;
        dl.AddRectFilled({x0, y0}, {x1, bottom}, plate, pad);
        drawn_.push_back({{}, x0, y0, x1, bottom});
        for (int i = 0; i < shown; ++i) {
            float rx = x0 + pad + static_cast<float>(i) * (roundW + 4),
                  ry = y0 + (bottom - y0 - roundH) * 0.5f;
            dl.AddRectFilled({rx, ry + roundH * 0.3f}, {rx + roundW, ry + roundH},
                             IM_COL32(210, 170, 70, 255), 1);
            dl.AddTriangleFilled({rx, ry + roundH * 0.3f}, {rx + roundW * 0.5f, ry},
                                 {rx + roundW, ry + roundH * 0.3f}, IM_COL32(180, 120, 60, 255));
        }
        text(x1 - pad - sz.x, y0 + pad, ammo, mag == 0 ? IM_COL32(255, 120, 90, 255) : white, size);
        aboveAmmo = y0 - pad;
    }
    // The mission's own state: centred at the top, under the level's short help and the targets; through the
    // scope, whose lens would cover it there, in the black right of the lens, under the band the level's
    // short help moves to and over the ammunition, one part a line ("Drone 80%", "Rings 5/12"), smaller
    // where the band is narrow.
    if (!hud.status.empty() && !scoped_) {
        ImVec2 sz = measure(hud.status, size * 0.8f);
        float x0 = (w - sz.x) * 0.5f - pad, y0 = std::max(belowTargets, h * 0.15f);
        dl.AddRectFilled({x0, y0}, {x0 + sz.x + 2 * pad, y0 + sz.y + 2 * pad}, plate, pad);
        drawn_.push_back({{}, x0, y0, x0 + sz.x + 2 * pad, y0 + sz.y + 2 * pad});
        text(x0 + pad, y0 + pad, hud.status, white, size * 0.8f);
    } else if (!hud.status.empty()) {
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < hud.status.size();) {
            const std::size_t gap = hud.status.find("   ", at);
            lines.push_back(hud.status.substr(at, gap == std::string::npos ? std::string::npos : gap - at));
            at = gap == std::string::npos ? hud.status.size() : hud.status.find_first_not_of(' ', gap);
        }
        const float margin = 0.02f * h;
        const float bandX0 = w * 0.5f + kLensRadius * h + margin, x1 = w - size * 0.6f;
        const float y0 = 0.7f * h + margin;
        float sz = size * 0.8f, lineW = 0, lineH = 0, linePad = pad;
        // Down to under half the size; at the smallest it is shown whether it fits or not.
        for (int step = 0;; ++step, sz *= 0.9f) {
            linePad = pad * sz / (size * 0.8f);
            lineW = lineH = 0;
            for (const std::string& line : lines) {
                const ImVec2 m = measure(line, sz);
                lineW = std::max(lineW, m.x);
                lineH = std::max(lineH, m.y);
            }
            const float plateH = lineH * static_cast<float>(lines.size()) + 2 * linePad;
            if ((x1 - (lineW + 2 * linePad) >= bandX0 && y0 + plateH <= aboveAmmo) || step == 7) break;
        }
        const float x0 = x1 - lineW - 2 * linePad;
        const float y1 = y0 + lineH * static_cast<float>(lines.size()) + 2 * linePad;
        dl.AddRectFilled({x0, y0}, {x1, y1}, plate, linePad);
        drawn_.push_back({{}, x0, y0, x1, y1});
        for (std::size_t i = 0; i < lines.size(); ++i)
            text(x0 + linePad, y0 + linePad + lineH * static_cast<float>(i), lines[i], white, sz);
    }
    // The hit marker: four short strokes around the centre, white for a hit, larger and red for a kill.
    if (const std::string marker = hud.markerShown(); !marker.empty()) {
        const bool kill = marker == "kill";
        float cx = w * 0.5f, cy = h * 0.5f, fade = std::min(hud.markerSeconds / 0.25f, 1.0f);
        float in = h / (kill ? 70 : 90), out = h / (kill ? 30 : 45);
        ImU32 col = kill ? IM_COL32(235, 40, 30, static_cast<int>(255 * fade))
                         : IM_COL32(255, 255, 255, static_cast<int>(240 * fade));
        for (int dx : {-1, 1})
            for (int dy : {-1, 1}) {
                ImVec2 a{cx + dx * in, cy + dy * in}, b{cx + dx * out, cy + dy * out};
                dl.AddLine({a.x + 1, a.y + 1}, {b.x + 1, b.y + 1},
                           IM_COL32(0, 0, 0, static_cast<int>(170 * fade)), kill ? 4.0f : 3.0f);
                dl.AddLine(a, b, col, kill ? 4.0f : 3.0f);
            }
    }
    // The bolt being worked after a shot: a bar filling under the reticle until the rifle is ready again.
    if (hud.bolt >= 0 && hud.bolt < 1) {
        float bw = h / 8, bh = std::max(4.0f, h / 160), cx = w * 0.5f, y = h * 0.5f + h / 14;
        dl.AddRectFilled({cx - bw / 2 - 2, y - 2}, {cx + bw / 2 + 2, y + bh + 2}, plate, 2);
        dl.AddRectFilled({cx - bw / 2, y}, {cx - bw / 2 + bw * hud.bolt, y + bh}, IM_COL32(230, 200, 90, 230),
                         1);
        const std::string label = "BOLT";
        ImVec2 lz = measure(label, small);
        text(cx - lz.x / 2, y + bh + 4, label, dim, small);
    }
    if (hud.noticeVisible()) {
        float fade = std::min(hud.noticeSeconds / 0.5f, 1.0f);
        float big = size * 1.3f;
        ImVec2 sz = measure(hud.notice, big);
        float x = w * 0.5f - sz.x * 0.5f, y = h * 0.2f;
        dl.AddRectFilled({x - 2 * pad, y - pad}, {x + sz.x + 2 * pad, y + sz.y + pad},
                         IM_COL32(10, 14, 20, static_cast<int>(170 * fade)), pad);
        text(x, y, hud.notice, IM_COL32(255, 220, 80, static_cast<int>(255 * fade)), big);
    }
    if (touchUi) {
        float x, y, r;
        fireButtonCircle(width, height, x, y, r);
        dl.AddCircleFilled({x, y}, r, IM_COL32(200, 40, 40, 150), 48);
        dl.AddCircle({x, y}, r, IM_COL32(255, 255, 255, 200), 48, 3);
        ImVec2 sz = measure("FIRE", size);
        dl.AddText(font, size, {x - sz.x * 0.5f, y - sz.y * 0.5f}, white, "FIRE");
        const char* labels[] = {"HOLD", "RANGE"};
        for (int i = 0; i < 2; ++i) {
            scopeButtonCircle(i, width, height, x, y, r);
            const bool lit = i == 0 && hud.breathHeld;
            dl.AddCircleFilled({x, y}, r, lit ? IM_COL32(60, 140, 220, 190) : IM_COL32(40, 60, 90, 150), 40);
            dl.AddCircle({x, y}, r, IM_COL32(255, 255, 255, 200), 40, 2);
            sz = measure(labels[i], small);
            dl.AddText(font, small, {x - sz.x * 0.5f, y - sz.y * 0.5f}, white, labels[i]);
        }
    }
}

void UiRenderer::drawCaptions(ImDrawList& dl, int width, int height, const HudInfo& hud) {
    // Bottom centre, newest lowest, each on a dark plate: readable over sky, snow or night.
    if (hud.captions.empty()) return;
    ImFont* font = font_ ? font_ : ImGui::GetFont();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float size = std::max(14.0f, h / 30) * growth_, pad = size * 0.3f;
    float bottom = h - std::max(h * 0.16f, size * 3.2f);
    for (auto it = hud.captions.rbegin(); it != hud.captions.rend(); ++it) {
        const float fade = std::min(it->seconds / 0.4f, 1.0f);
        const ImVec2 sz = font->CalcTextSizeA(size, FLT_MAX, 0, it->text.c_str());
        const float x0 = (w - sz.x) * 0.5f - pad, y0 = bottom - sz.y - 2 * pad;
        dl.AddRectFilled({x0, y0}, {x0 + sz.x + 2 * pad, bottom},
                         IM_COL32(0, 0, 0, static_cast<int>(190 * fade)), pad);
        dl.AddText(font, size, {x0 + pad, y0 + pad}, IM_COL32(255, 255, 255, static_cast<int>(255 * fade)),
                   it->text.c_str());
        drawn_.push_back({{}, x0, y0, x0 + sz.x + 2 * pad, bottom});
        bottom = y0 - pad * 0.5f;
    }
}

void UiRenderer::drawMarkers(ImDrawList& dl, Runtime& runtime, int width, int height, const ViewInfo& view) {
    if (!view.hasCamera) return;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const bool scoped = view.fieldOfView < settings_.scopeFieldOfView;
    const float lens = h * kLensRadius;
    const float perMetre = 0.5f * h / std::tan(std::clamp(view.fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
    const Mat4& vp = view.viewProjection;
    for (WorldMarker* marker : runtime.findObjectsOfType<WorldMarker>()) {
        if (!marker->enabled()) continue;
        const Vec3 p = marker->transform().position();
        // Clip space: behind the camera (w not positive) nothing is drawn.
        const float cw = vp.at(3, 0) * p.x + vp.at(3, 1) * p.y + vp.at(3, 2) * p.z + vp.at(3, 3);
        if (cw <= 0.1f) continue;
        const Vec3 ndc = vp.transformPoint(p) * (1.0f / cw);
        const float x = (ndc.x * 0.5f + 0.5f) * w, y = (0.5f - ndc.y * 0.5f) * h;
        if (x < 0 || x > w || y < 0 || y > h) continue;
        if (scoped && (x - w * 0.5f) * (x - w * 0.5f) + (y - h * 0.5f) * (y - h * 0.5f) > lens * lens)
            continue;
        // As tall as the marker would be at its distance, within bounds that follow the window's height.
        const float k = h / 720.0f * growth_;
        const float tall =
            std::clamp(marker->size * perMetre / cw, marker->minPixels * k, marker->maxPixels * k);
        const float half = tall * 0.6f, notch = tall * 0.45f;
        // A downward chevron whose tip sits on the point: left arm, tip, right arm, the notch between.
        const ImVec2 shape[] = {{x - half, y - tall}, {x, y - tall + notch}, {x + half, y - tall}, {x, y}};
        const float outline = std::max(2.0f, tall * 0.16f);
        dl.AddPolyline(shape, 4, IM_COL32(0, 0, 0, 230), ImDrawFlags_Closed, outline * 2);
        // Filled as its two halves, each convex on its own.
        const ImVec2 right[] = {{x, y - tall + notch}, {x + half, y - tall}, {x, y}};
        dl.AddConvexPolyFilled(right, 3, toImColor(marker->color));
        const ImVec2 left[] = {{x - half, y - tall}, {x, y - tall + notch}, {x, y}};
        dl.AddConvexPolyFilled(left, 3, toImColor(marker->color));
        dl.AddPolyline(shape, 4, IM_COL32(255, 255, 255, 235), ImDrawFlags_Closed,
                       std::max(1.0f, outline * 0.5f));
    }
}

void UiRenderer::drawShotReadings(ImDrawList& dl, int height, const HudInfo& hud, float top) {
    // Top left under the targets, one plate: the wind as an arrow (seen from above, up is away from the
    // player) with its speed, the range-finder's last reading, and the breath left while the scope is up.
    if (hud.windSpeed < 0 && hud.range < 0 && hud.breath < 0) return;
    ImFont* font = font_ ? font_ : ImGui::GetFont();
    float h = static_cast<float>(height);
    float size = std::max(14.0f, h / 24) * growth_, small = size * 0.6f, pad = size * 0.35f;
    ImU32 white = IM_COL32(255, 255, 255, 240), dim = IM_COL32(255, 255, 255, 150),
          shadow = IM_COL32(0, 0, 0, 170);
    auto text = [&](float x, float y, const char* s, ImU32 col, float sz) {
        dl.AddText(font, sz, {x + 2, y + 2}, shadow, s);
        dl.AddText(font, sz, {x, y}, col, s);
    };
    const float plateW = size * 6.2f, rowH = size * 1.15f;
    const int rows = (hud.windSpeed >= 0) + (hud.range >= 0) * (hud.holdShown ? 2 : 1) + (hud.breath >= 0);
    const float x0 = size * 0.6f;
    // Clear of the targets' plate above and of the band beside the lens below, where the scope stays black.
    const float y0 = std::max(0.16f * h, top);
    const float bottom = y0 + static_cast<float>(rows) * rowH + 2 * pad;
    dl.AddRectFilled({x0, y0}, {x0 + plateW, bottom}, IM_COL32(10, 14, 20, 160), pad);
    drawn_.push_back({{}, x0, y0, x0 + plateW, bottom});
    float y = y0 + pad;
    char s[48];
    if (hud.windSpeed >= 0) {
        const float a = hud.windDegrees * kDeg2Rad, len = rowH * 0.42f;
        const ImVec2 c{x0 + pad + len, y + rowH * 0.5f};
        const ImVec2 dir{std::sin(a), -std::cos(a)}; // screen up is away from the player
        const ImVec2 tip{c.x + dir.x * len, c.y + dir.y * len}, tail{c.x - dir.x * len, c.y - dir.y * len};
        const ImVec2 side{-dir.y * len * 0.45f, dir.x * len * 0.45f};
        const ImVec2 back{tip.x - dir.x * len * 0.7f, tip.y - dir.y * len * 0.7f};
        dl.AddCircle(c, len * 1.15f, dim, 24, 1);
        dl.AddLine(tail, back, white, 3);
        dl.AddTriangleFilled(tip, {back.x + side.x, back.y + side.y}, {back.x - side.x, back.y - side.y},
                             white);
        std::snprintf(s, sizeof s, "%.1f m/s", static_cast<double>(hud.windSpeed));
        text(x0 + 2 * pad + 2 * len, y + (rowH - size) * 0.5f, s, white, size);
        y += rowH;
    }
    if (hud.range >= 0) {
        text(x0 + pad, y + (rowH - small) * 0.5f, "RANGE", dim, small);
        std::snprintf(s, sizeof s, "%d m", static_cast<int>(hud.range + 0.5f));
        text(x0 + pad + size * 2.4f, y + (rowH - size) * 0.5f, s, white, size);
        y += rowH;
    }
    if (hud.range >= 0 && hud.holdShown) {
        text(x0 + pad, y + (rowH - small) * 0.5f, "HOLD", dim, small);
        std::snprintf(s, sizeof s, "%s%.1f  %s%.1f", hud.holdUpMils >= 0 ? "up " : "down ",
                      static_cast<double>(std::abs(hud.holdUpMils)), hud.holdRightMils >= 0 ? "R " : "L ",
                      static_cast<double>(std::abs(hud.holdRightMils)));
        text(x0 + pad + size * 2.4f, y + (rowH - small) * 0.5f, s, white, small * 1.2f);
        y += rowH;
    }
    if (hud.breath >= 0) {
        text(x0 + pad, y + (rowH - small) * 0.5f, "BREATH", dim, small);
        const float bx = x0 + pad + size * 2.4f, bw = plateW - (bx - x0) - pad;
        const float by = y + rowH * 0.3f, bh = rowH * 0.4f;
        dl.AddRectFilled({bx, by}, {bx + bw, by + bh}, IM_COL32(255, 255, 255, 40), 2);
        dl.AddRectFilled({bx, by}, {bx + bw * std::clamp(hud.breath, 0.0f, 1.0f), by + bh},
                         hud.breath > 0
                             ? (hud.breathHeld ? IM_COL32(90, 170, 255, 255) : IM_COL32(220, 220, 220, 220))
                             : IM_COL32(255, 90, 70, 255),
                         2);
    }
}

} // namespace qs
