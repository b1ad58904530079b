#include "menus/LevelSelection.h"

void LevelSelection::start() {
    instance = this;
}

int LevelSelection::chosenLevel() {
    LevelSelection* screen = instance.get();
    return screen ? screen->CurrentLevel : 1;
}

void LevelSelection::describe(qs::TypeBuilder<LevelSelection>& t) {
    t.field("CurrentLevel", &LevelSelection::CurrentLevel);
}

void registerMenusTypes() {
    qs::TypeRegistry::global().add<LevelSelection>();
}
