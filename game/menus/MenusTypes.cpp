/*
 * Adds the menu screens' types to the one global type registry. The list is written by hand, so a
 * new menu type needs its own line here to be registered by this function.
 */
#include "menus/CheckAdsHide.h"
#include "menus/ControlsHelp.h"
#include "menus/GameSettings.h"
#include "menus/LevelSelection.h"
#include "menus/MainMenu.h"
#include "menus/MenuHelpers.h"
#include "menus/termandcondition.h"

#include "core/TypeRegistry.h"

void registerMenusTypes() {
    qs::TypeRegistry& registry = qs::TypeRegistry::global();
    registry.add<HyperLinkDetails>();
    registry.add<CheckAdsHide>();
    registry.add<HrefManager>();
    registry.add<SceneButton>();
    registry.add<termandcondition>();
    registry.add<MainMenu>();
    registry.add<LevelSelection>();
    registry.add<GameSettings>();
    registry.add<ControlsHelp>();
}
