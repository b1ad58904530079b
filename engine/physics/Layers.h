#pragma once
// Layers 0–31 with names, and masks of layers for queries. Layer 0 is "Default"; layer 2, "Ignore Raycast",
// is left out of the default raycast mask.

#include "core/TypeRegistry.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qs {

constexpr int kLayerCount = 32;
constexpr int kDefaultLayer = 0;
constexpr int kIgnoreRaycastLayer = 2;

/// A set of layers, one bit per layer.
struct LayerMask {
    std::uint32_t bits = 0;

    constexpr LayerMask() = default;
    constexpr explicit LayerMask(std::uint32_t b) : bits(b) {}

    static constexpr LayerMask everything() { return LayerMask(0xFFFFFFFFu); }
    static constexpr LayerMask none() { return LayerMask(); }
    /// The mask of one layer; empty for numbers outside 0–31.
    static constexpr LayerMask layer(int l) {
        return l >= 0 && l < kLayerCount ? LayerMask(1u << l) : LayerMask();
    }
    /// The mask of the named layers; unknown names are logged and left out.
    static LayerMask named(std::initializer_list<std::string_view> names);

    constexpr bool contains(int l) const { return (bits & layer(l).bits) != 0; }
    constexpr LayerMask operator|(LayerMask o) const { return LayerMask(bits | o.bits); }
    constexpr LayerMask operator&(LayerMask o) const { return LayerMask(bits & o.bits); }
    constexpr LayerMask operator~() const { return LayerMask(~bits); }
    constexpr bool operator==(const LayerMask&) const = default;
};

/// Every layer except "Ignore Raycast".
inline constexpr LayerMask kDefaultRaycastLayers = ~LayerMask::layer(kIgnoreRaycastLayer);

/// The process-wide table of layer names.
namespace layers {
/// The name of a layer; empty for unnamed layers and numbers outside 0–31.
const std::string& name(int layer);
/// The number of the layer with that name, or -1.
int byName(std::string_view name);
/// Names a layer. "Default" (0) and "Ignore Raycast" (2) keep their names; returns false (logged) for those,
/// for numbers outside 0–31 and for a name another layer already has.
bool setName(int layer, std::string name);
} // namespace layers

/// Masks are stored as their bits (an integer); scene files may also give a list of layer names.
template <>
struct FieldCodec<LayerMask> {
    static std::string name() { return "layer mask"; }
    static Json toJson(const LayerMask& m, RefWriter*) { return m.bits; }
    static bool fromJson(LayerMask& m, const Json& j, RefReader*, ReadError& e);
    static void remap(LayerMask&, const RefMap&) {}
};

} // namespace qs
