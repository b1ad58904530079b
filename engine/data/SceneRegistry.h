#pragma once
// Scenes by name from a folder of scene files, and the alias table of that folder.

#include "core/Runtime.h"
#include "data/Prefabs.h"

#include <string>

namespace qs::data {

/// Defines one scene per `<folder>/<Name>.json` (read and built each time the scene loads) and the aliases
/// of `<folder>/aliases.json` ({"Mainmenu": "MainMenu"}). An empty folder means
/// `<application data folder>/scenes`. Returns the number of scenes defined.
int registerScenes(Runtime& runtime, std::string folder = {}, Prefabs& prefabs = Prefabs::shared());

} // namespace qs::data
