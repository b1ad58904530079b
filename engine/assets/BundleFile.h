#pragma once
// The content bundle file: a zip archive with `manifest.json` and the files it lists. Reading checks
// everything before it is trusted (the format is described in docs/content.md):
//   - the archive itself: at most `maxArchiveBytes`, `maxEntries` entries;
//   - every entry name: a relative path of plain segments (no "..", ".", empty segments, backslashes, drive
//     letters or control characters), not a link, not listed twice, under a folder of a known kind;
//   - every entry's size: at most `maxEntryBytes`, together at most `maxTotalBytes`, and no entry that
//     inflates more than `maxRatio` times (a zip bomb); the bytes read must be exactly the size declared;
//   - the manifest: format version, name, assets and scenes that are entries of their kind, and each entry
//     with its size and SHA-256, which must match the bytes; no entry that the manifest does not list.
// Nothing is written anywhere: the files are read into memory.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qs::assets {

constexpr int kBundleFormat = 1;

struct BundleLimits {
    std::size_t maxArchiveBytes = 64u << 20;
    std::size_t maxEntries = 4096;
    std::size_t maxEntryBytes = 32u << 20;
    std::size_t maxTotalBytes = 128u << 20;
    /// Largest inflated size per compressed byte, for entries above 64 KiB.
    std::size_t maxRatio = 200;
};

/// What kind of file an entry is, by the folder it is in.
enum class BundleEntryKind { Prefab, Scene, Mesh, Texture, Sound, NavMesh };

struct BundleEntry {
    std::string path;
    BundleEntryKind kind = BundleEntryKind::Prefab;
    std::uint64_t size = 0;
    std::string sha256;
};

struct BundleManifest {
    int format = kBundleFormat;
    std::string name;
    /// Paths of the bundle's assets (prefab files): "prefabs/Harbour.json".
    std::vector<std::string> assets;
    /// Paths of its scenes: "scenes/Plaza.json".
    std::vector<std::string> scenes;
    std::vector<BundleEntry> entries;
};

/// A bundle read and checked: its manifest and the bytes of every entry by path.
struct BundleData {
    BundleManifest manifest;
    std::map<std::string, std::string, std::less<>> files;
};

/// Either a checked bundle or why it was refused.
struct BundleReadResult {
    BundleData data;
    /// Empty on success: one line saying what is wrong ("entry '../x': a path that leaves the bundle").
    std::string error;
    bool ok() const { return error.empty(); }
};

/// Reads and checks a bundle from its bytes.
BundleReadResult readBundle(std::span<const unsigned char> bytes, const BundleLimits& limits = {});
BundleReadResult readBundle(std::string_view bytes, const BundleLimits& limits = {});

/// True for a path an entry may have; `outWhy` says why not.
bool validEntryPath(std::string_view path, std::string& outWhy);
/// The kind of an entry by its folder and extension; false for a path of no known kind.
bool entryKind(std::string_view path, BundleEntryKind& outKind);
const char* toString(BundleEntryKind kind);

/// The manifest as JSON text (sorted keys, two-space indent).
std::string manifestJson(const BundleManifest& manifest);

/// Makes bundle bytes from files by path: fills the manifest's entries (kind, size, SHA-256) and writes a zip
/// with fixed timestamps and entries in path order, so the same files give the same bytes. `manifest.assets`
/// and `manifest.scenes` are taken as given. False with `outError` set if a path is not allowed.
bool writeBundle(BundleManifest manifest, const std::map<std::string, std::string, std::less<>>& files,
                 std::string& outBytes, std::string& outError);

} // namespace qs::assets
