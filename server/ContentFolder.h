#pragma once
// The live-ops server's content folder: maps a request path to a file inside it, and to nothing else.

#include <filesystem>
#include <optional>
#include <string_view>

namespace liveops {

class ContentFolder {
public:
    /// A folder served from `root`; `valid()` is false if it is not a folder.
    explicit ContentFolder(const std::filesystem::path& root);

    bool valid() const { return !root_.empty(); }
    const std::filesystem::path& root() const { return root_; }

    /// The regular file that the (decoded) request path names, or nothing: for a path with a "." or ".."
    /// segment, a NUL or a backslash, for one that leads outside the folder (also through a symbolic link),
    /// for a file named with a trailing slash, and for anything that is not a regular file. A folder stands
    /// for its index.html.
    std::optional<std::filesystem::path> resolve(std::string_view requestPath) const;

private:
    std::filesystem::path root_; // canonical
};

/// The Content-Type of a served file, by its extension.
const char* contentTypeFor(const std::filesystem::path& file);

} // namespace liveops
