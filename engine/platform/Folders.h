#pragma once
// The game's data folders and small file operations on them. Failures are logged and reported by the return
// value, never thrown.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qs::folders {

/// The persistent data folder (per user): `$XDG_DATA_HOME/quiverstone`, else `~/.local/share/quiverstone`,
/// unless set. Created on first use.
const std::string& persistentDataPath();
void setPersistentDataPath(std::string path);
/// The application data folder (the installed `data/`), unless set.
const std::string& applicationDataPath();
void setApplicationDataPath(std::string path);

bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
/// The whole file, or nothing (logged) if it cannot be read.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path);
std::optional<std::string> readTextFile(const std::string& path);
/// Replaces the file: writes a temporary file in the same folder, flushes it to disk and renames it over the
/// old one, so that a crash leaves either the old or the new content, never a torn file.
bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool writeFileAtomic(const std::string& path, const std::string& text);
bool deleteFile(const std::string& path);
/// The names (not paths) of the entries of a folder, sorted; empty if it does not exist.
std::vector<std::string> listFolder(const std::string& path);
/// Creates the folder and its parents; true if it exists afterwards.
bool createFolder(const std::string& path);

} // namespace qs::folders
