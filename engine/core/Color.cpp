/*
 * Turns hex colour text into four floats from 0 to 1.
 */
#include "core/Color.h"

namespace qs {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

bool parseHexColor(std::string_view text, Color& out) {
    // The size test comes first, so text[0] is never read from an empty view.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    float v[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        int hi = hexDigit(text[1 + i * 2]), lo = hexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        // "#FF8000" gives 255/255 = 1, 128/255 = about 0.502 and 0; with six digits alpha keeps
        // its 1.
        v[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    // Written only once every digit has passed, so a failed parse leaves out untouched.
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

} // namespace qs
