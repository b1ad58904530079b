#pragma once
// Rich text with tappable links: `By playing you accept the <link="privacy">privacy policy</link>.`
// Tapping a link reports the link's name to the listeners of `onLinkTapped`.

#include "core/Color.h"
#include "core/Component.h"
#include "ui/Event.h"

#include <string>
#include <vector>

namespace qs {

class LinkText : public Component {
public:
    struct Link {
        std::string name;
        std::string text;
    };

    std::string text;
    int fontSize = 14;
    Color color = Color::black();
    Event<const std::string&> onLinkTapped;

    /// The links of `text`, in order. Malformed markup is shown as plain text and has no links.
    std::vector<Link> links() const;
    /// The text as the player reads it, without markup.
    std::string displayText() const;
    /// Taps the link of that name; false if there is none or the widget is not active and enabled.
    bool tap(std::string_view linkName);
    /// Taps the link at `index` (counting from 0).
    bool tapIndex(int index);

    static void describe(TypeBuilder<LinkText>& t) {
        t.field("text", &LinkText::text)
            .field("fontSize", &LinkText::fontSize)
            .field("color", &LinkText::color)
            .operation("tap", &LinkText::tapOperation);
    }

private:
    void tapOperation(std::string name) { tap(name); }
};

} // namespace qs
