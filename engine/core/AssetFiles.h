#pragma once
// Files that loaded content lends to the engine by kind and name ("mesh" "harbour-crane", "sound" "gulls"):
// the renderer and the sound clips ask here before they look in their folders. A content bundle mounts its
// files when it loads and unmounts them when it is unloaded; the most recently mounted source wins.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qs::assetfiles {

/// The bytes of the file of that kind and name, or nullptr. The bytes stay valid until the source unmounts.
using Lookup = std::function<const std::string*(std::string_view kind, std::string_view name)>;

/// Adds a source; returns its id for `unmount`.
std::uint64_t mount(Lookup lookup);
void unmount(std::uint64_t id);
/// The file from the most recently mounted source that has it, or nullptr.
const std::string* find(std::string_view kind, std::string_view name);
/// Counts mounts and unmounts: what `find` answers can have changed only when this has.
std::uint64_t generation();

} // namespace qs::assetfiles
