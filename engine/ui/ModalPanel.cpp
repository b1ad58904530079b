/*
 * Keeps the enabled modal panels of all runtimes in one list and picks the top one from it on
 * demand. Enabling adds a panel and disabling removes it; the input checks then ask whether an
 * object lies inside the top panel.
 */
#include "ui/ModalPanel.h"

#include "core/GameObject.h"
#include "core/Runtime.h"

#include <algorithm>

namespace qs {

void ModalPanel::onEnable() {
    openedAt_ = ++openings_;
    // Drops dead references and any earlier entry of this panel, so it is listed once.
    std::erase_if(open_, [this](const Ref<ModalPanel>& p) { return !p || p.get() == this; });
    open_.emplace_back(this);
}

void ModalPanel::onDisable() {
    std::erase_if(open_, [this](const Ref<ModalPanel>& p) { return !p || p.get() == this; });
}

void ModalPanel::close() {
    gameObject().setActive(false);
}

ModalPanel* ModalPanel::top(const Runtime& runtime) {
    ModalPanel* best = nullptr;
    for (const Ref<ModalPanel>& ref : open_) {
        ModalPanel* p = ref.get();
        // Layer decides before age: layer 1 opened third beats layer 0 opened fifth, while on
        // equal layers the fifth wins.
        if (p && p->isActiveAndEnabled() && &p->gameObject().runtime() == &runtime &&
            (!best || p->layer > best->layer ||
             (p->layer == best->layer && p->openedAt() > best->openedAt())))
            best = p;
    }
    return best;
}

bool ModalPanel::blocks(const GameObject& object) {
    if (open_.empty()) return false;
    ModalPanel* panel = top(object.runtime());
    if (!panel) return false;
    // Walks up from the object itself, so the panel's own object counts as inside.
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (&t->gameObject() == &panel->gameObject()) return false;
    return true;
}

ModalPanel* ModalPanel::enclosing(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* p = t->gameObject().getComponent<ModalPanel>(); p && p->enabled()) return p;
    return nullptr;
}

bool behindModalPanel(const GameObject& object) {
    return ModalPanel::blocks(object);
}

} // namespace qs
