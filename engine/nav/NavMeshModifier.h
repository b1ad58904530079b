#pragma once
// Tells the navigation bake how to treat an object and everything below it: leave its colliders out of the
// walkable geometry (things that move: a vehicle, a character's body parts), or mark the ground under its
// colliders as not walkable (a minefield, water, a no-go zone drawn as a trigger volume), or bake them into a
// mesh of their own (a part of the scene that only some plays show: one level's scenery of many that share
// the scene's space).

#include "core/Component.h"

#include <string>

namespace qs {

class NavMeshModifier final : public Component {
public:
    /// The colliders of this object and its children are not part of the walkable geometry.
    bool ignoreFromBuild = false;
    /// False: the ground under the footprint of this object's colliders (and its children's, triggers
    /// included) is not walkable, from the bottom of each collider to its top.
    bool walkable = true;
    /// Not empty: this object and everything below it are left out of the scene's mesh and baked, with the
    /// rest of the scene, into a mesh of their own, `<Scene>.<ownMesh>.navmesh` beside the scene's
    /// (`NavWorld::useOwnMesh` switches to it). Letters, digits, '_' and '-' only.
    std::string ownMesh;

    static void describe(TypeBuilder<NavMeshModifier>& t) {
        t.field("ignoreFromBuild", &NavMeshModifier::ignoreFromBuild)
            .field("walkable", &NavMeshModifier::walkable)
            .field("ownMesh", &NavMeshModifier::ownMesh);
    }

    /// True for a name `ownMesh` may hold (a file name part, never a path).
    static bool validMeshName(const std::string& name) {
        if (name.empty() || name.size() > 64) return false;
        for (char c : name)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-'))
                return false;
        return true;
    }
};

} // namespace qs
