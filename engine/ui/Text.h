#pragma once
// A text label.

#include "core/Color.h"
#include "core/Component.h"

#include <string>

namespace qs {

class Text : public Component {
public:
    std::string text;
    int fontSize = 14;
    Color color = Color::black();
    /// Where each line sits across the box: 0 at its left edge, 0.5 centred, 1 at its right edge (a sign
    /// and an amount in two texts meet in the middle whatever the amount's width).
    float alignment = 0.5f;
    /// While the view looks through a scope, the text stands off its lens, in the black beside it (at a
    /// smaller size where it would not fit there, or not at all): for a line at the top of the screen, which
    /// the lens would cover.
    bool clearOfScope = false;

    /// Replaces the text (a button binding's way to change a label).
    void setText(std::string value) { text = std::move(value); }

    static void describe(TypeBuilder<Text>& t) {
        t.field("text", &Text::text)
            .field("fontSize", &Text::fontSize)
            .field("color", &Text::color)
            .field("alignment", &Text::alignment)
            .field("clearOfScope", &Text::clearOfScope)
            .operation("setText", &Text::setText);
    }
};

} // namespace qs
