// libFuzzer target: the ad-availability probe's reader must take any bytes without crashing, hanging or
// growing without bound.

#include "online/ProbeAnswer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    online::ProbeAnswer a =
        online::readProbeAnswer(std::string_view(reinterpret_cast<const char*>(data), size));
    if (a.items.size() > online::kMaxProbeRecords) std::abort();
    if (!a.ok && !a.items.empty()) std::abort();
    return 0;
}
