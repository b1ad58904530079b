/*
 * Turns percent-encoded request text back into bytes and checks byte strings for UTF-8. Forms and
 * paths share one decoder, which treats a plus sign differently for each. Decoding accepts any
 * byte value, %00 included; whether the result is valid text is a separate question, answered by
 * isStorableText.
 */
#include "FormBody.h"

namespace liveops {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool decodeComponent(std::string_view text, std::string& out, bool plusIsSpace = true) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+' && plusIsSpace) {
            out += ' ';
        } else if (c == '%') {
            // A digit past the end counts as invalid, so "%4" fails like "%zz"; "%41" gives 4 * 16
            // + 1 = 65, 'A'.
            int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

} // namespace

bool decodeForm(std::string_view body, FormFields& out) {
    out.clear();
    while (!body.empty()) {
        std::size_t amp = body.find('&');
        std::string_view pair = body.substr(0, amp);
        // Without an '&' the body must be emptied here: npos + 1 wraps to 0, and the same pair
        // would come round for ever.
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        if (pair.empty()) continue;
        std::size_t eq = pair.find('=');
        std::string name, value;
        // Splitting comes before decoding, so an escaped %26 or %3D stays inside its name or
        // value. Without '=' the whole pair is the name and the value stays empty.
        if (!decodeComponent(pair.substr(0, eq), name)) return false;
        if (eq != std::string_view::npos && !decodeComponent(pair.substr(eq + 1), value)) return false;
        out.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

bool decodeUrlPath(std::string_view path, std::string& out) {
    return decodeComponent(path, out, false);
}

bool isStorableText(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char c = s[i];
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        // The smallest code point that needs this length: C0 80 decodes to 0, below 0x80, and is
        // refused.
        unsigned long min;
        unsigned long code;
        if ((c & 0xe0) == 0xc0) {
            extra = 1, min = 0x80, code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2, min = 0x800, code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            if (i + k >= n || (s[i + k] & 0xc0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            code = (code << 6) | (s[i + k] & 0x3f);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
        if (code < min || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return false;
        i += extra + 1;
    }
    return true;
}

// The result points into `fields`, so it lasts only while that vector is unchanged.
const std::string* findField(const FormFields& fields, std::string_view name) {
    for (const auto& [key, value] : fields)
        if (key == name) return &value;
    return nullptr;
}

} // namespace liveops
