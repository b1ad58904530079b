#pragma once
// Objects written back as a scene file (for debugging, the scenario runner's `print`, and tools). Prefab
// instances are written out in full; references to prefab templates are written as {"prefab": name}.

#include "core/Runtime.h"
#include "data/Prefabs.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace qs::data {

/// A scene file holding `roots` and everything below them. References to objects outside are written as
/// null (logged once per dump).
nlohmann::json dumpObjects(const std::vector<GameObject*>& roots, const Prefabs& prefabs = Prefabs::shared());
/// Every root object of the runtime, inactive ones included, except the prefab templates.
nlohmann::json dumpScene(const Runtime& runtime, const Prefabs& prefabs = Prefabs::shared());

} // namespace qs::data
