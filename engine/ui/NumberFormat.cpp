#include "ui/NumberFormat.h"

#include <cmath>
#include <cstdio>

namespace qs::ui {

std::string groupThousands(std::int64_t value) {
    // Work on the magnitude as unsigned so that the most negative value has one too.
    const bool negative = value < 0;
    std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string formatMoney(std::int64_t value) {
    const std::string grouped = groupThousands(value);
    return value < 0 ? "-$" + grouped.substr(1) : "$" + grouped;
}

std::string formatDistance(double metres) {
    if (!std::isfinite(metres)) return "-";
    // Round to tenths first so that 9.96 reads "10.0 m", not "9.10 m".
    const double tenths = std::round(std::fabs(metres) * 10.0);
    if (tenths > 9.0e15) return "-";
    const auto whole = static_cast<std::int64_t>(tenths / 10.0);
    const auto decimal = static_cast<int>(tenths - static_cast<double>(whole) * 10.0);
    const bool negative = metres < 0 && tenths > 0;
    return (negative ? "-" : "") + groupThousands(whole) + "." + std::to_string(decimal) + " m";
}

} // namespace qs::ui
