// libFuzzer target: the content bundle reader with any bytes. It must refuse or accept cleanly; whatever it
// accepts must be consistent (every entry listed, sized and hashed as the manifest says).

#include "assets/BundleFile.h"
#include "assets/Sha256.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qs::assets::BundleLimits limits;
    limits.maxEntryBytes = 1u << 20;
    limits.maxTotalBytes = 4u << 20;
    auto r = qs::assets::readBundle(std::span(data, size), limits);
    if (!r.ok()) return 0;
    if (r.data.files.size() != r.data.manifest.entries.size()) std::abort();
    for (const auto& e : r.data.manifest.entries) {
        auto it = r.data.files.find(e.path);
        if (it == r.data.files.end() || it->second.size() != e.size ||
            qs::assets::sha256Hex(it->second) != e.sha256)
            std::abort();
    }
    return 0;
}
