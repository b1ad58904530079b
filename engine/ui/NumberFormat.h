#pragma once
// Figures as a player reads them: whole amounts with thousands separators ("$269,550"), distances with one
// decimal and their unit ("49.9 m").

#include <cstdint>
#include <string>

namespace qs::ui {

/// `value` with a comma between each group of three digits: 1234567 -> "1,234,567", -4500 -> "-4,500".
std::string groupThousands(std::int64_t value);
/// Cash: "$" and the grouped amount, "-$" below zero: 269550 -> "$269,550", -40 -> "-$40".
std::string formatMoney(std::int64_t value);
/// Metres with one decimal and the unit: 49.93 -> "49.9 m"; thousands grouped ("1,250.0 m"). Not a number
/// or an infinity reads "-".
std::string formatDistance(double metres);

} // namespace qs::ui
