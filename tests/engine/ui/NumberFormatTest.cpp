// Figures as the screens show them: cash with thousands separators, distances with one decimal and a unit.

#include "ui/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// Every row goes through both functions. In groupThousands the minus stands next to the first
// digit, in formatMoney it stands before the dollar sign: -1000 gives "-1,000" and "-$1,000".
TEST(NumberFormat, CashIsGroupedInThousandsWithItsSign) {
    struct Case {
        std::int64_t value;
        const char* grouped;
        const char* money;
    };
    // The last row is the one value whose magnitude does not fit its own type: negating the
    // minimum of a signed 64-bit integer overflows, so its digits have to be reached another way.
    const Case cases[] = {
        {0, "0", "$0"},
        {999, "999", "$999"},
        {1000, "1,000", "$1,000"},
        {269550, "269,550", "$269,550"},
        {1234567, "1,234,567", "$1,234,567"},
        {-40, "-40", "-$40"},
        {-1000, "-1,000", "-$1,000"},
        {2147483647, "2,147,483,647", "$2,147,483,647"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808",
         "-$9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qs::ui::groupThousands(c.value), c.grouped) << c.value;
        EXPECT_EQ(qs::ui::formatMoney(c.value), c.money) << c.value;
    }
}

TEST(NumberFormat, DistancesHaveOneDecimalAndTheirUnit) {
    struct Case {
        double metres;
        const char* shown;
    };
    // -3.25 is exact in binary and therefore a true tie, which goes away from zero to -3.3. NaN,
    // infinity and 1e300 give a bare dash without a unit.
    const Case cases[] = {
        {0, "0.0 m"},
        {49.93017, "49.9 m"},
        {123.46, "123.5 m"},
        {42.04, "42.0 m"},
        {9.96, "10.0 m"}, // rounded as a whole, not digit by digit
        {1250, "1,250.0 m"},
        {-3.25, "-3.3 m"},
        {-0.01, "0.0 m"}, // no "-0.0"
        {std::numeric_limits<double>::quiet_NaN(), "-"},
        {std::numeric_limits<double>::infinity(), "-"},
        {1e300, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qs::ui::formatDistance(c.metres), c.shown) << c.metres;
}

} // namespace
