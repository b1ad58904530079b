#pragma once
// How deep a JSON text nests, counted on the text before it is parsed. Readers of outside JSON refuse deep
// documents first: the parser does not recurse, but printing, comparing and copying a parsed value do.

#include <string_view>

namespace qs {

/// The deepest nesting of arrays and objects in `text`, counted outside strings; stops counting once past
/// `limit` (and then returns a value above it).
inline int jsonNestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace qs
