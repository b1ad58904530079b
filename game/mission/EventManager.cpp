/*
 * Registers the hub's four kill events with the type builder, each under its own field name.
 */
#include "mission/EventManager.h"

void EventManager::describe(qs::TypeBuilder<EventManager>& t) {
    t.field("EnemyKilled", &EventManager::EnemyKilled)
        .field("CivilianKilled", &EventManager::CivilianKilled)
        .field("PrisonerKilled", &EventManager::PrisonerKilled)
        .field("BoatmanKilled", &EventManager::BoatmanKilled);
}
