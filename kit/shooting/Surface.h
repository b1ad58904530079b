#pragma once
// What a struck thing is made of, for the impact's sound and dust: "flesh", "earth", "snow", "stone", "metal"
// or "wood". A `Surface` on the struck object or above it says so; otherwise the mesh it shows tells (a house
// is stone, a truck metal, a crate wood), and anything else is earth.

#include "core/Component.h"

#include <string>
#include <string_view>

namespace qs {
class GameObject;
}

namespace qs::kit {

class Surface : public Component {
public:
    std::string kind = "earth";
    static void describe(TypeBuilder<Surface>& t);
};

/// The surface kind of `struck` (see above).
std::string surfaceOf(const GameObject& struck);
/// The surface kind a mesh of that name is made of ("house_brick" → "stone"); "earth" if none is known.
std::string_view surfaceOfMesh(std::string_view mesh);
/// The impact clip of a surface kind: "impact_" + kind.
std::string impactSound(std::string_view kind);
/// The effect an impact on that surface throws up: sparks from metal, a white puff ("snow") from snow, dust
/// from the rest.
std::string impactEffect(std::string_view kind);

} // namespace qs::kit
