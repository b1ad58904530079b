/*
 * Calls a named operation on the other running components of the scene when its own object is
 * destroyed. Receivers are found through their type information, so they need no link to the
 * sender.
 */
#include "characters/BroadcastOnDestroy.h"

#include "core/Log.h"
#include "core/Runtime.h"

void BroadcastOnDestroy::onDestroy() {
    qs::Runtime& rt = gameObject().runtime();
    for (qs::GameObject* obj : rt.allObjects()) {
        if (obj == &gameObject() || obj->isBeingDestroyed() || !obj->activeInHierarchy()) continue;
        for (const auto& c : obj->components()) {
            if (!c->isActiveAndEnabled() || !c->typeInfo().hasOperation(operation)) continue;
            std::string error;
            // A failed call is logged and the loop goes on, so one receiver that rejects the
            // argument does not keep the rest from being told.
            if (!c->typeInfo().call(c->typeInfo().self(c.get()), operation, argument, error))
                qs::log::error("'" + gameObject().name() + "' cannot tell '" + obj->name() + "' " +
                               operation + ": " + error);
        }
    }
}

void BroadcastOnDestroy::describe(qs::TypeBuilder<BroadcastOnDestroy>& t) {
    t.field("operation", &BroadcastOnDestroy::operation).field("argument", &BroadcastOnDestroy::argument);
}
