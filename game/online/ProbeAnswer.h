#pragma once
// The ad-availability probe's answer: {"Items": [{"IsHide": false}]}. Only the first record counts; other
// members are ignored, and a missing (or non-boolean) "IsHide" reads false.

#include "menus/CheckAdsHide.h"

#include <string>
#include <string_view>
#include <vector>

namespace online {

struct ProbeAnswer {
    /// False when the body is not JSON (or nests too deep): `error` says why and there are no records.
    bool ok = false;
    std::string error;
    /// The records of "Items"; empty when there is no "Items" array.
    std::vector<CheckAdsHide> items;
    /// What did not fit the format but was read anyway (a missing "Items", a record that is not an object).
    std::string warning;
};

ProbeAnswer readProbeAnswer(std::string_view body);

/// Largest number of records kept: only the first counts, the rest are read for completeness.
constexpr std::size_t kMaxProbeRecords = 1000;

} // namespace online
