#pragma once
// The data asset with each gun's gun template and bullet template, and the visible parts of the shop's gun
// models. The asset is the `test` component of the prefab "HR_PlayerCars", whose template lives for the whole
// run; its references point at the gun and bullet prefabs' templates, which the mission scene copies too. So
// what an upgrade sets on a template holds for every later mission of the run.

#include "core/Component.h"
#include "core/GameObject.h"

#include <string_view>
#include <vector>

namespace qs::kit {
class Bullet;
class Gun;
} // namespace qs::kit

class test : public qs::Component {
public:
    /// One gun's entry: its template, which carries the shooting kit's gun component.
    struct Cars {
        qs::Ref<qs::GameObject> Gun;
        static void describe(qs::TypeBuilder<Cars>& t) { t.field("Gun", &Cars::Gun); }
    };

    /// Bullet template of each gun, by gun index.
    std::vector<qs::Ref<qs::GameObject>> bullet;
    /// Gun template of each gun, by gun index.
    std::vector<Cars> cars;

    /// The asset once loaded, kept for the rest of the run.
    static inline qs::Ref<test> instance;
    /// Where the asset lives among the application's resources.
    static constexpr std::string_view resourcePath = "HR_Assets/HR_PlayerCars";
    /// `instance`, loading the asset at `resourcePath` first if it is unset (the prefab named by its last
    /// part); stays unset, logged, when that holds no `test`.
    static test* Instance();

    /// The bullet component of gun `index`'s bullet template, or null.
    qs::kit::Bullet* bulletOf(int index) const;
    /// The gun component of gun `index`'s gun template, or null.
    qs::kit::Gun* gunOf(int index) const;

    static void describe(qs::TypeBuilder<test>& t) {
        t.field("bullet", &test::bullet).field("cars", &test::cars);
    }
};

/// The parts on the shop's model of one gun that show its upgrade levels: entry i of each array is the part
/// shown at level i (scope: zoom, maxine: clip size, grip: stability), five entries each.
struct Gunparts {
    std::vector<qs::Ref<qs::GameObject>> scope;
    std::vector<qs::Ref<qs::GameObject>> maxine;
    std::vector<qs::Ref<qs::GameObject>> grip;

    static void describe(qs::TypeBuilder<Gunparts>& t) {
        t.field("scope", &Gunparts::scope).field("maxine", &Gunparts::maxine).field("grip", &Gunparts::grip);
    }
};
