#pragma once
// Rich text with tappable links: `By playing you accept the <link="privacy">privacy policy</link>.`
// Tapping a link reports the link's name to the listeners of `onLinkTapped`. A tap says who made it
// (ui/ChangeBy.h): only one from outside the game is told to `tapObserver`.

#include "core/Color.h"
#include "core/Component.h"
#include "ui/ChangeBy.h"
#include "ui/Event.h"

#include <functional>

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
    using By = ChangeBy;
    /// Told of every tap from outside the game, with the link's name, before the listeners (a recording of
    /// the player's taps); empty when nothing listens.
    static inline std::function<void(LinkText&, const std::string&)> tapObserver;

    /// Taps the link of that name; false if there is none or the widget is not active and enabled.
    bool tap(std::string_view linkName, By by = By::Game);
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
