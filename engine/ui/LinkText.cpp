/*
 * Splits marked-up text into display text and links, and reports taps on those links. Nothing is
 * cached: links() and displayText() parse `text` on each call, so a change to it takes effect at
 * once. tapIndex ends in tap, which holds the reachability check and the notifications.
 */
#include "ui/LinkText.h"

#include "core/GameObject.h"
#include "ui/Button.h"

namespace qs {

namespace {

// Splits `text` into plain runs and links. <link="name">shown</link> and <link=name>shown</link> are links.
struct Parsed {
    std::string display;
    std::vector<LinkText::Link> links;
};

Parsed parse(const std::string& text) {
    Parsed out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t open = text.find("<link=", i);
        if (open == std::string::npos) break;
        std::size_t close = text.find('>', open);
        std::size_t end = close == std::string::npos ? std::string::npos : text.find("</link>", close);
        if (end == std::string::npos) break; // unfinished markup: the rest is plain text
        // The 6 skips the opening characters up to the equals sign: with open at 0 and close at 9,
        // the name is the 9 - 0 - 6 = 3 characters from 6 on.
        std::string name = text.substr(open + 6, close - open - 6);
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
            name = name.substr(1, name.size() - 2);
        std::string shown = text.substr(close + 1, end - close - 1);
        out.display += text.substr(i, open - i) + shown;
        out.links.push_back({name, shown});
        i = end + 7;
    }
    out.display += text.substr(i);
    return out;
}

} // namespace

std::vector<LinkText::Link> LinkText::links() const {
    return parse(text).links;
}

std::string LinkText::displayText() const {
    return parse(text).display;
}

bool LinkText::tap(std::string_view linkName, By by) {
    if (!isActiveAndEnabled() || behindModalPanel(gameObject())) return false;
    for (const Link& l : links()) {
        if (l.name == linkName) {
            std::string name = l.name;
            if (by == By::Outside && tapObserver) tapObserver(*this, name);
            onLinkTapped.invoke(name);
            return true;
        }
    }
    return false;
}

bool LinkText::tapIndex(int index) {
    std::vector<Link> all = links();
    if (index < 0 || index >= static_cast<int>(all.size())) return false;
    // Goes by name, so among links sharing a name the first one answers.
    return tap(all[index].name);
}

} // namespace qs
