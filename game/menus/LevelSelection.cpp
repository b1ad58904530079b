#include "menus/LevelSelection.h"

#include "content/UnityDLC.h"

void LevelSelection::start() {
    instance = this;
    if (onetimeplay)
        if (UnityDLC* loader = UnityDLC::main.get()) loader->Init();
}

void LevelSelection::onDestroy() {
    if (instance.get() == this) lastLevel_ = CurrentLevel;
}

int LevelSelection::chosenLevel() {
    LevelSelection* screen = instance.get();
    return screen ? screen->CurrentLevel : lastLevel_;
}

void LevelSelection::describe(qs::TypeBuilder<LevelSelection>& t) {
    t.field("CurrentLevel", &LevelSelection::CurrentLevel)
        .field("onetimeplay", &LevelSelection::onetimeplay)
        .field("Loading", &LevelSelection::Loading)
        .field("left", &LevelSelection::left)
        .field("right", &LevelSelection::right)
        .field("dlcPrefab", &LevelSelection::dlcPrefab)
        .field("dlclevels", &LevelSelection::dlclevels);
}

void registerMenusTypes() {
    qs::TypeRegistry::global().add<LevelSelection>();
}
