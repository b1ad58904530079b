#pragma once
// The game's data folders and small file operations on them. Failures are logged and reported by the return
// value, never thrown.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qs::folders {

/// The default cap of `readFile`: larger files are not among the game's own files.
inline constexpr std::size_t kMaxReadBytes = std::size_t{64} << 20;

/// The persistent data folder (per user): `$XDG_DATA_HOME/quiverstone`, else `~/.local/share/quiverstone`,
/// unless set. Created on first use.
const std::string& persistentDataPath();
void setPersistentDataPath(std::string path);
/// The application data folder (the installed `data/`), unless set.
const std::string& applicationDataPath();
void setApplicationDataPath(std::string path);
/// Where a program finds its installed data when none is set: `<executable>/../share/quiverstone` (an
/// installed program), else `data/` of the working folder, else `fallback` (the source tree of a build),
/// each only if it holds `scenes/`. Empty if none does.
std::string findApplicationData(const std::string& fallback);
/// The user's configuration folder: `$XDG_CONFIG_HOME/quiverstone`, else `~/.config/quiverstone` (not
/// created).
std::string userConfigPath();

bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
/// Reads a whole regular file of at most `maxBytes`. A folder, a device, a pipe or a larger file is refused
/// with a warning (so outside paths such as /dev/zero cannot hang the reader or grow memory without bound).
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path,
                                                  std::size_t maxBytes = kMaxReadBytes);
std::optional<std::string> readTextFile(const std::string& path, std::size_t maxBytes = kMaxReadBytes);
/// Replaces the file: writes a temporary file in the same folder, flushes it to disk and renames it over the
/// old one, so that a crash leaves either the old or the new content, never a torn file.
bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool writeFileAtomic(const std::string& path, const std::string& text);
bool deleteFile(const std::string& path);
/// In a web page the folders live in memory: this copies their changes to the browser's lasting storage
/// (IndexedDB, in one transaction: a file there is the old one or the whole new one, never torn). Every
/// `writeFileAtomic` calls it; elsewhere it does nothing.
void persistChanges();
/// The names (not paths) of the entries of a folder, sorted; empty if it does not exist.
std::vector<std::string> listFolder(const std::string& path);
/// Creates the folder and its parents; true if it exists afterwards.
bool createFolder(const std::string& path);

} // namespace qs::folders
