#pragma once
// What a bundle's files hold, checked with the readers the game loads them with: the one check that
// `quiverstone-bundle verify` runs and that a download passes before it is stored.

#include "assets/BundleFile.h"

#include <string>

namespace qs::assets {

/// Checks each entry of a read bundle as its kind says: scene and prefab files parse (nesting, shape,
/// values), glTF meshes load (every accessor inside its buffer), WAV sounds parse, navigation meshes pass the
/// navigation mesh reader (including its bounds on what a search walks). Empty when every entry does; else
/// one line naming the first entry that does not and why.
std::string checkBundleFiles(const BundleData& data);

} // namespace qs::assets
