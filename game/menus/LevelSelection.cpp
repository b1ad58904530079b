#include "menus/LevelSelection.h"

void LevelSelection::start() {
    instance = this;
}

void LevelSelection::onDestroy() {
    if (instance.get() == this) lastLevel_ = CurrentLevel;
}

int LevelSelection::chosenLevel() {
    LevelSelection* screen = instance.get();
    return screen ? screen->CurrentLevel : lastLevel_;
}

void LevelSelection::describe(qs::TypeBuilder<LevelSelection>& t) {
    t.field("CurrentLevel", &LevelSelection::CurrentLevel);
}

void registerMenusTypes() {
    qs::TypeRegistry::global().add<LevelSelection>();
}
