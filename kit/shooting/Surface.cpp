/*
 * Picks a surface kind for a struck object, then turns that kind into the names of an impact sound
 * and effect. An explicit Surface component takes precedence over the guess from the mesh name.
 */
#include "shooting/Surface.h"

#include "core/GameObject.h"
#include "graphics/Graphics.h"

#include <array>
#include <utility>

namespace qs::kit {

void Surface::describe(TypeBuilder<Surface>& t) {
    t.field("kind", &Surface::kind);
}

std::string_view surfaceOfMesh(std::string_view mesh) {
    // Mesh names start with what the thing is; the first entry whose prefix fits decides.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTable{{
        {"house", "stone"},
        {"wall", "stone"},
        {"tower_block", "stone"},
        {"warehouse", "stone"},
        {"perch_rooftop", "stone"},
        {"perch_tower", "stone"},
        {"box", "stone"},
        {"car", "metal"},
        {"truck", "metal"},
        {"lamp", "metal"},
        {"boat", "metal"},
        {"crate", "wood"},
        {"fence", "wood"},
        {"cabin", "wood"},
        {"tree", "wood"},
        {"pier", "wood"},
    }};
    // Matching is by prefix alone, so "car_red" is metal but "red_car" falls through to earth.
    for (const auto& [prefix, kind] : kTable)
        if (mesh.starts_with(prefix)) return kind;
    return "earth";
}

std::string surfaceOf(const GameObject& struck) {
    // The walk starts at the struck object itself, so the nearest Surface wins over one higher up.
    for (const Transform* t = &struck.transform(); t; t = t->parent())
        if (const auto* s = t->gameObject().getComponent<Surface>()) return s->kind;
    // Only the struck object's own mesh is consulted, not a parent's.
    if (const auto* mesh = struck.getComponent<MeshRenderer>()) return std::string(surfaceOfMesh(mesh->mesh));
    return "earth";
}

std::string impactSound(std::string_view kind) {
    return "impact_" + std::string(kind);
}

std::string impactEffect(std::string_view kind) {
    if (kind == "metal") return "sparks";
    if (kind == "snow") return "snow";
    return "dust";
}

} // namespace qs::kit
