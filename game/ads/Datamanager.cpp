/*
 * Reads and writes the ads switch under one settings key, so waking overwrites whatever value was
 * stored before.
 */
#include "ads/Datamanager.h"

#include "platform/SettingsStore.h"

int Datamanager::isads() {
    return qs::SettingsStore::global().getInt(kKey);
}

void Datamanager::isads(int value) {
    qs::SettingsStore::global().setInt(kKey, value);
}

void Datamanager::awake() {
    Instance = this;
    isads(0);
}

void Datamanager::describe(qs::TypeBuilder<Datamanager>&) {}
