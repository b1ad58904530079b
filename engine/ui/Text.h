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

    /// Replaces the text (a button binding's way to change a label).
    void setText(std::string value) { text = std::move(value); }

    static void describe(TypeBuilder<Text>& t) {
        t.field("text", &Text::text)
            .field("fontSize", &Text::fontSize)
            .field("color", &Text::color)
            .operation("setText", &Text::setText);
    }
};

} // namespace qs
