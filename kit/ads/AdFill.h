#pragma once
// How an ad stand-in fills a request: always at once, never, or after a number of seconds. Written in
// settings and scenarios as "always", "never" or a number of seconds ("2.5").

#include <optional>
#include <string>
#include <string_view>

namespace qs::kit {

struct AdFill {
    enum class Kind { Always, Never, After };
    Kind kind = Kind::Always;
    /// Seconds until the ad is there, for `After`.
    double seconds = 0;

    static AdFill always() { return {Kind::Always, 0}; }
    static AdFill never() { return {Kind::Never, 0}; }
    static AdFill after(double seconds) { return {Kind::After, seconds}; }

    /// Reads "always", "never" or a number of seconds from 0 to a day; nothing for anything else.
    static std::optional<AdFill> parse(std::string_view text);
    /// The text `parse` reads back.
    std::string text() const;
    /// Seconds from the start of a load (or an initialisation) until the ad is there; nothing for `Never`.
    std::optional<double> delay() const;

    bool operator==(const AdFill&) const = default;
};

} // namespace qs::kit
