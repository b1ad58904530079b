#pragma once
// The mission's event hub: kill events that the mission controller listens to.

#include "core/Behaviour.h"
#include "core/GameEvent.h"

class EventManager : public qs::Behaviour {
public:
    /// The hub of the current scene; a hub created with a later scene replaces it.
    static inline qs::Ref<EventManager> instance;

    /// Raised when a character tagged "Enemy" dies.
    qs::GameEvent EnemyKilled;
    /// Raised when a character tagged "civilian" dies.
    qs::GameEvent CivilianKilled;
    /// Carried by the hub; nothing raises them.
    qs::GameEvent PrisonerKilled;
    qs::GameEvent BoatmanKilled;

    void awake() override { instance = this; }

    static void describe(qs::TypeBuilder<EventManager>& t);
};
