#pragma once
// Layout of a widget inside its parent's rectangle, as the renderer will use it: anchors (fractions of the
// parent's size), pivot (fraction of the widget's own size), position of the pivot relative to the anchors,
// and size in canvas units.

#include "core/Color.h"
#include "core/Component.h"

namespace qs {

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};

    static void describe(TypeBuilder<RectTransform>& t) {
        t.field("anchorMin", &RectTransform::anchorMin)
            .field("anchorMax", &RectTransform::anchorMax)
            .field("pivot", &RectTransform::pivot)
            .field("anchoredPosition", &RectTransform::anchoredPosition)
            .field("sizeDelta", &RectTransform::sizeDelta);
    }
};

/// The root of a screen's widgets; the renderer draws canvases in `sortingOrder`, lowest first, scaled from
/// the reference resolution to the window.
class Canvas : public Component {
public:
    int sortingOrder = 0;
    Vec2 referenceResolution{1280, 720};

    static void describe(TypeBuilder<Canvas>& t) {
        t.field("sortingOrder", &Canvas::sortingOrder)
            .field("referenceResolution", &Canvas::referenceResolution);
    }
};

} // namespace qs
