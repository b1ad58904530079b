// libFuzzer target for the gun catalogue's reader, built and run by scripts/fuzz.sh catalogue. Any answer
// must give a catalogue or a reason, never a crash, a leak or undefined behaviour; a catalogue that is taken
// must also write and read back to the same guns, and every table must hold the entries the limits need.

#include "shop/Cars.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The limits as a tampered save file may hold them, taken from the first byte; the rest as usual.
    CatalogueNeeds needs;
    if (size > 0) needs.maxima[data[0] % attributeCount] = static_cast<std::int32_t>(data[0] % 7) - 1;

    qs::data::DataError why;
    std::vector<Cars> guns = readCatalogue(text, needs, why);
    if (guns.empty()) {
        if (why.expected.empty()) std::abort(); // refused without a reason
        return 0;
    }
    if (guns.size() < 5) std::abort();
    for (const Cars& g : guns)
        for (std::size_t k = 0; k < attributeCount; ++k) {
            const CarsAttribute& a = carsAttributes[k];
            const std::int64_t m = needs.maxima[k];
            if (static_cast<std::int64_t>((g.*a.values).size()) < valuesNeeded(a.attribute, m) ||
                static_cast<std::int64_t>((g.*a.cash).size()) < pricesNeeded(m) ||
                static_cast<std::int64_t>((g.*a.diamond).size()) < pricesNeeded(m))
                std::abort();
            for (std::int32_t v : g.*a.cash)
                if (v < 0) std::abort();
        }
    qs::data::DataError again;
    if (readCatalogue(JsonHelper::ToJson(guns), needs, again) != guns) std::abort();
    return 0;
}
