/*
 * Keeps a list of lookup callbacks that hand out file bytes. A search asks the newest mount first,
 * so later content hides earlier content of the same kind and name, and the pointer found is
 * passed on without a copy.
 */
#include "core/AssetFiles.h"

#include <utility>
#include <vector>

namespace qs::assetfiles {

namespace {
struct Mounted {
    std::uint64_t id;
    Lookup lookup;
};
std::vector<Mounted>& sources() {
    // Never destroyed: bundles held in static lists unmount while the program exits.
    static auto* list = new std::vector<Mounted>();
    return *list;
}
std::uint64_t g_next = 1;
std::uint64_t g_generation = 0;
} // namespace

std::uint64_t mount(Lookup lookup) {
    sources().push_back({g_next, std::move(lookup)});
    ++g_generation;
    return g_next++;
}

void unmount(std::uint64_t id) {
    // An unknown id removes nothing and leaves the generation as it was.
    if (std::erase_if(sources(), [id](const Mounted& m) { return m.id == id; })) ++g_generation;
}

const std::string* find(std::string_view kind, std::string_view name) {
    auto& list = sources();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (const std::string* bytes = it->lookup(kind, name)) return bytes;
    return nullptr;
}

std::uint64_t generation() {
    return g_generation;
}

} // namespace qs::assetfiles
