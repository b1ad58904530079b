#pragma once
// Makes objects from checked definition records. A file is checked completely first (component types, field
// names and values, references, prefabs and their overrides); objects are made only when everything fits,
// inside a runtime batch, so that a bad file leaves nothing behind.

#include "core/Runtime.h"
#include "data/Prefabs.h"
#include "data/SceneDef.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::data {

/// A file's records expanded into the tree of objects they make (prefab instances copied in, their overrides
/// applied) and checked completely, ready to be built any number of times. A plan points into the records of
/// its file and of the prefabs it uses: it holds while the file's records are kept and it `isCurrent`.
struct BuildPlan;

/// Expands and checks `file`; nullptr with `outError` set when anything in it (or a prefab it uses) does not
/// fit.
std::shared_ptr<const BuildPlan> checkFile(const FileDef& file, DataError& outError,
                                           Prefabs& prefabs = Prefabs::shared());
/// True while the prefab files the plan was checked against are still those `prefabs` holds.
bool isCurrent(const BuildPlan& plan, const Prefabs& prefabs);
/// Makes the plan's root objects (under `parent` if given), inside a runtime batch. All or nothing.
bool buildPlan(Runtime& runtime, const BuildPlan& plan, Transform* parent, DataError& outError,
               std::vector<GameObject*>* outRoots = nullptr, Prefabs& prefabs = Prefabs::shared());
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
