/*
 * Turns the text form of a fill into a value and back, and reduces that value to one wait in
 * seconds, where no value means the ad will not come.
 */
#include "ads/AdFill.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qs::kit {

namespace {
// A longer wait is a typing mistake, not a fill anyone wants to test.
constexpr double kMaxFillSeconds = 24 * 3600;
} // namespace

std::optional<AdFill> AdFill::parse(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text == "always") return always();
    if (text == "never") return never();
    if (text.empty()) return std::nullopt;
    double seconds = 0;
    // The whole text has to be used up: "2.5s" would otherwise be read as 2.5.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // from_chars also accepts "inf" and "nan". A NaN would slip through both range checks, since
    // each comparison with it is false, so it is turned away first.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > kMaxFillSeconds) return std::nullopt;
    return after(seconds);
}

std::string AdFill::text() const {
    switch (kind) {
    case Kind::Always:
        return "always";
    case Kind::Never:
        return "never";
    case Kind::After:
        break;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", seconds);
    return buf;
}

std::optional<double> AdFill::delay() const {
    switch (kind) {
    case Kind::Always:
        return 0.0;
    case Kind::Never:
        return std::nullopt;
    case Kind::After:
        return seconds;
    }
    return std::nullopt;
}

} // namespace qs::kit
