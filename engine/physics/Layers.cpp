/*
 * Turns layer names into numbers and mask bits through one shared table of strings. Renaming
 * checks and writes that table, while the mask builder and the JSON reader look names up in it
 * through byName. A mask keeps only bits, so one built from names does not follow a later rename.
 */
#include "physics/Layers.h"

#include "core/Log.h"

#include <array>

namespace qs {

namespace {
// Built on the first call, so it is ready even for static initialisers elsewhere. Slots not set
// here, such as 3, stay empty, which means unnamed.
std::array<std::string, kLayerCount>& table() {
    static std::array<std::string, kLayerCount> names = [] {
        std::array<std::string, kLayerCount> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
const std::string kNoName;
} // namespace

namespace layers {
const std::string& name(int layer) {
    if (layer < 0 || layer >= kLayerCount) return kNoName;
    // The reference points into the table, so a later setName on this layer shows through it.
    return table()[layer];
}

int byName(std::string_view name) {
    // Unnamed slots hold empty strings; without this check an empty name would match the first of
    // them.
    if (name.empty()) return -1;
    const auto& t = table();
    for (int i = 0; i < kLayerCount; ++i)
        if (t[i] == name) return i;
    return -1;
}

bool setName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) {
        log::error("layer " + std::to_string(layer) + " does not exist (layers are 0 to 31)");
        return false;
    }
    if (layer == kDefaultLayer || layer == kIgnoreRaycastLayer) {
        log::error("layer " + std::to_string(layer) + " keeps its built-in name '" + table()[layer] + "'");
        return false;
    }
    int other = byName(name);
    // Setting a layer's current name again passes. An empty name gives -1 above, so it clears the
    // slot.
    if (other >= 0 && other != layer) {
        log::error("layer name '" + name + "' is already taken by layer " + std::to_string(other));
        return false;
    }
    table()[layer] = std::move(name);
    return true;
}
} // namespace layers

LayerMask LayerMask::named(std::initializer_list<std::string_view> names) {
    LayerMask m;
    for (std::string_view n : names) {
        int l = layers::byName(n);
        if (l < 0)
            log::warning("no layer is named '" + std::string(n) + "'; it is left out of the mask");
        else
            m = m | layer(l);
    }
    return m;
}

bool FieldCodec<LayerMask>::fromJson(LayerMask& m, const Json& j, RefReader*, ReadError& e) {
    if (j.is_number_integer()) {
        // Masks written as signed 32-bit values (-1 for every layer) are accepted as their bits.
        if (j.is_number_unsigned()) {
            auto v = j.get<std::uint64_t>();
            if (v > 0xFFFFFFFFull) return e.expected = "a mask of 32 bits", false;
            m = LayerMask(static_cast<std::uint32_t>(v));
            return true;
        }
        auto v = j.get<std::int64_t>();
        if (v < INT32_MIN) return e.expected = "a mask of 32 bits", false;
        // Negative values keep their two's complement bits: -5 becomes 0xFFFFFFFB, every layer but
        // 2.
        m = LayerMask(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
        return true;
    }
    if (j.is_array()) {
        // Collected apart from m, so a bad entry leaves m untouched; an empty list gives an empty
        // mask.
        LayerMask out;
        for (std::size_t i = 0; i < j.size(); ++i) {
            int l = j[i].is_string() ? layers::byName(j[i].get<std::string>()) : -1;
            if (l < 0) {
                e.path = "/" + std::to_string(i);
                e.expected = "the name of a layer";
                return false;
            }
            out = out | LayerMask::layer(l);
        }
        m = out;
        return true;
    }
    e.expected = "a layer mask (an integer or a list of layer names)";
    return false;
}

} // namespace qs
