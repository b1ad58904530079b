#pragma once
// Skinned models and controller definitions by name, read once from the application data folder and shared
// by every body that uses them. A missing or bad file is logged once and reads as nullptr ever after.

#include "anim/ControllerDef.h"
#include "anim/Skeleton.h"

#include <memory>
#include <string>
#include <string_view>

namespace qs::anim {

/// A relative asset name: no "..", no absolute path, no backslash or control characters.
bool validAssetName(std::string_view name);
/// `<application data>/meshes/<name>.glb` (or `.gltf`, or the name as given).
std::shared_ptr<const SkinnedModel> model(std::string_view name);
/// `<application data>/animation/<name>.json`.
std::shared_ptr<const ControllerDef> controller(std::string_view name);
/// Forgets what was read (tests that change the data folder).
void clearAssets();

/// Registers the animation component types.
void registerTypes();
/// Adds the scenario commands that read and set animation state (docs/scenarios.md).
void registerScenarioCommands();

} // namespace qs::anim
