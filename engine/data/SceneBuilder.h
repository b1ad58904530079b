#pragma once
// Makes objects from checked definition records. A file is checked completely first (component types, field
// names and values, references, prefabs and their overrides); objects are made only when everything fits,
// inside a runtime batch, so that a bad file leaves nothing behind.

#include "core/Runtime.h"
#include "data/Prefabs.h"
#include "data/SceneDef.h"

#include <functional>
#include <string>
#include <vector>

namespace qs::data {

/// Builds the root objects of `file` (under `parent` if given). All or nothing: false with `outError` set and
/// nothing made when anything in the file (or a prefab it uses) does not fit.
bool buildFile(Runtime& runtime, const FileDef& file, Transform* parent, DataError& outError,
               std::vector<GameObject*>* outRoots = nullptr, Prefabs& prefabs = Prefabs::shared());
/// Reads and builds a scene file (logged on failure).
bool loadSceneFile(Runtime& runtime, const std::string& path, DataError& outError,
                   Prefabs& prefabs = Prefabs::shared());
/// Builds scene text (a file made by a tool, a dump); `file` names it in errors.
bool loadSceneText(Runtime& runtime, std::string_view text, const std::string& file, DataError& outError,
                   Prefabs& prefabs = Prefabs::shared());

} // namespace qs::data
