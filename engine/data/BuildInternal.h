#pragma once
// Shared between the scene builder and the prefab library; not for other code.

#include "core/Runtime.h"
#include "data/Prefabs.h"

#include <functional>
#include <memory>
#include <string_view>

namespace qs::data {
struct BuildPlan;
}

namespace qs::data::detail {

/// Expands and checks prefab `name` (for `Prefabs::plan`, which keeps it).
std::shared_ptr<const BuildPlan> checkPrefab(Prefabs& prefabs, std::string_view name, DataError& outError);

/// Builds one instance of prefab `name` under `parent`; `onRootMade` sees the root as soon as it exists
/// (before field values are set), so that a template can be found while its own fields are read.
GameObject* buildPrefab(Runtime& runtime, Prefabs& prefabs, std::string_view name, Transform* parent,
                        const std::function<void(GameObject&)>& onRootMade, DataError& outError);

} // namespace qs::data::detail
