#pragma once
// Tells the navigation bake how to treat an object and everything below it: leave its colliders out of the
// walkable geometry (things that move: a vehicle, a character's body parts), or mark the ground under its
// colliders as not walkable (a minefield, water, a no-go zone drawn as a trigger volume).

#include "core/Component.h"

namespace qs {

class NavMeshModifier final : public Component {
public:
    /// The colliders of this object and its children are not part of the walkable geometry.
    bool ignoreFromBuild = false;
    /// False: the ground under the footprint of this object's colliders (and its children's, triggers
    /// included) is not walkable, from the bottom of each collider to its top.
    bool walkable = true;

    static void describe(TypeBuilder<NavMeshModifier>& t) {
        t.field("ignoreFromBuild", &NavMeshModifier::ignoreFromBuild)
            .field("walkable", &NavMeshModifier::walkable);
    }
};

} // namespace qs
