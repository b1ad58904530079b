/*
 * Holds one installed set of rules beside a reference to its owner, and answers with the built-in
 * defaults when either is absent.
 */
#include "shooting/ShootingRules.h"

#include "core/GameObject.h"

namespace qs::kit {

namespace {
ShootingRules g_defaults;
Ref<Component> g_owner;
ShootingRules* g_rules = nullptr;
} // namespace

const GameObject* characterOf(const GameObject& part) {
    for (const Transform* t = &part.transform(); t; t = t->parent())
        if (t->gameObject().tag() != "Untagged") return &t->gameObject();
    return nullptr;
}

bool ShootingRules::followBullet(const GameObject& character) {
    return character.tag() == "Enemy";
}

ShootingRules& ShootingRules::current() {
    return g_owner && g_rules ? *g_rules : g_defaults;
}

// Keeps the address of rules, so that object must outlive its use here; a later install replaces
// this one.
void ShootingRules::install(const Component& owner, ShootingRules& rules) {
    g_owner = Ref<Component>(const_cast<Component*>(&owner));
    g_rules = &rules;
}

} // namespace qs::kit
