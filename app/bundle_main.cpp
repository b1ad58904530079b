// quiverstone-bundle: makes and checks content bundles (docs/content.md).
//
//   quiverstone-bundle build DIR OUT    makes the bundle OUT from the files of DIR
//   quiverstone-bundle list FILE        prints the bundle's name, assets, scenes and entries
//   quiverstone-bundle verify FILE      checks the bundle and every file in it as a download does
//
// Exits 0 on success, 1 when a bundle is refused or cannot be made, 2 for a bad command line.

#include "assets/BundleCheck.h"
#include "assets/BundleFile.h"

#include "platform/CommandLine.h"
#include "platform/Folders.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qs::assets::BundleEntryKind;

namespace {

// Collects the folder's files and a manifest in memory, packs them with writeBundle and reads the
// packed bytes back before anything reaches the disk. A folder that fails at any step up to there
// leaves OUT untouched. Returns the process exit code.
int build(const std::string& dir, const std::string& out) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "quiverstone-bundle: %s is not a folder\n", dir.c_str());
        return 1;
    }
    qs::assets::BundleManifest manifest;
    // A trailing slash leaves an empty last component, so the parent's last component is taken
    // instead: "content/forest" gives "forest" at once, "content/forest/" through the second step.
    manifest.name = fs::path(dir).lexically_normal().filename().string();
    if (manifest.name.empty())
        manifest.name = fs::path(dir).lexically_normal().parent_path().filename().string();
    bool assetsGiven = false;
    const fs::path settings = fs::path(dir) / "bundle.json";
    if (fs::exists(settings, ec)) {
        auto text = qs::folders::readTextFile(settings.string());
        // Parsing without exceptions yields a value that is not an object when the text is
        // malformed, and an unreadable file gives a null one, so both end in the same message as a
        // wrong shape.
        nlohmann::json doc = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (!doc.is_object() || (doc.contains("name") && !doc["name"].is_string()) ||
            (doc.contains("assets") && !doc["assets"].is_array())) {
            std::fprintf(stderr, "quiverstone-bundle: %s: expected {\"name\": text, \"assets\": [paths]}\n",
                         settings.c_str());
            return 1;
        }
        if (doc.contains("name")) manifest.name = doc["name"].get<std::string>();
        if (doc.contains("assets")) {
            // Set even for an empty list: "assets": [] means a bundle that names no assets, while
            // leaving the key out names every prefab.
            assetsGiven = true;
            for (const auto& a : doc["assets"])
                if (a.is_string()) manifest.assets.push_back(a.get<std::string>());
        }
    }
    // Contents by path relative to the folder, with forward slashes:
    // "content/forest/prefabs/Tree.json" is kept under "prefabs/Tree.json". The map keeps them in
    // path order, whatever order the walk finds them in.
    std::map<std::string, std::string, std::less<>> files;
    // An error while walking ends the loop just as reaching the end does; the test of ec after the
    // loop tells the two apart, so a half-read folder is not packed.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path rel = it->path().lexically_relative(dir);
        const std::string path = rel.generic_string();
        // The whole relative path is compared, so this passes over the settings file at the top of
        // the folder but not a bundle.json further down.
        if (path == "bundle.json" || rel.filename().string().front() == '.') continue;
        // Must come before the folder test, which follows links: a link to a folder would
        // otherwise be skipped without a word.
        if (it->is_symlink()) {
            std::fprintf(stderr, "quiverstone-bundle: %s is a link; bundles hold files only\n", path.c_str());
            return 1;
        }
        if (it->is_directory()) continue;
        BundleEntryKind kind;
        if (!qs::assets::entryKind(path, kind)) {
            std::fprintf(stderr,
                         "quiverstone-bundle: %s is of no known kind (prefabs/*.json, scenes/*.json, "
                         "meshes/*.gltf|glb, textures/*.png, sounds/*.wav, nav/*.navmesh)\n",
                         path.c_str());
            return 1;
        }
        auto text = qs::folders::readTextFile(it->path().string());
        if (!text) return 1;
        files[path] = std::move(*text);
        if (kind == BundleEntryKind::Scene) manifest.scenes.push_back(path);
        if (kind == BundleEntryKind::Prefab && !assetsGiven) manifest.assets.push_back(path);
    }
    if (ec) {
        std::fprintf(stderr, "quiverstone-bundle: cannot read %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    // The order of a folder walk is unspecified; sorting makes the lists the same for the same
    // files. Assets named in bundle.json are sorted too, so their order there is not kept.
    std::sort(manifest.scenes.begin(), manifest.scenes.end());
    std::sort(manifest.assets.begin(), manifest.assets.end());
    std::string bytes, why;
    if (!qs::assets::writeBundle(manifest, files, bytes, why)) {
        std::fprintf(stderr, "quiverstone-bundle: %s\n", why.c_str());
        return 1;
    }
    // What is written must be what the game accepts.
    qs::assets::BundleReadResult check = qs::assets::readBundle(bytes);
    // The files are checked once the container itself has been read; an empty text means they
    // passed.
    if (check.ok()) why = qs::assets::checkBundleFiles(check.data);
    if (!check.ok() || !why.empty()) {
        std::fprintf(stderr, "quiverstone-bundle: %s: %s\n", dir.c_str(),
                     check.ok() ? why.c_str() : check.error.c_str());
        return 1;
    }
    if (fs::path(out).has_parent_path()) fs::create_directories(fs::path(out).parent_path(), ec);
    if (!qs::folders::writeFileAtomic(out, bytes)) return 1;
    std::printf("%s: %zu entries, %zu bytes\n", out.c_str(), files.size(), bytes.size());
    return 0;
}

// Loads a bundle for both list and verify, in two stages: the container, then the files in it. A
// refusal by the second stage is stored as the result's error, so one test and one message serve
// both.
bool read(const std::string& file, qs::assets::BundleReadResult& out) {
    auto bytes = qs::folders::readFile(file);
    if (!bytes) return false;
    out = qs::assets::readBundle(std::span<const unsigned char>(bytes->data(), bytes->size()));
    if (out.ok()) {
        if (std::string why = qs::assets::checkBundleFiles(out.data); !why.empty()) out.error = why;
    }
    if (!out.ok()) std::fprintf(stderr, "%s: %s\n", file.c_str(), out.error.c_str());
    return out.ok();
}

int list(const std::string& file) {
    qs::assets::BundleReadResult r;
    // A refused bundle prints none of its contents, since the checks run before the first line of
    // the listing.
    if (!read(file, r)) return 1;
    const auto& m = r.data.manifest;
    std::printf("name: %s\nformat: %d\nassets:\n", m.name.c_str(), m.format);
    for (const auto& a : m.assets)
        std::printf("  %s\n", a.c_str());
    std::printf("scenes:\n");
    for (const auto& s : m.scenes)
        std::printf("  %s\n", s.c_str());
    std::printf("entries:\n");
    for (const auto& e : m.entries)
        std::printf("  %-8s %9llu  %s  %s\n", qs::assets::toString(e.kind),
                    static_cast<unsigned long long>(e.size), e.sha256.c_str(), e.path.c_str());
    return 0;
}

int verify(const std::string& file) {
    qs::assets::BundleReadResult r;
    if (!read(file, r)) return 1;
    std::printf("%s: ok (%s, %zu entries)\n", file.c_str(), r.data.manifest.name.c_str(),
                r.data.manifest.entries.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qs::CommandLine cli("quiverstone-bundle", "Makes and checks content bundles (docs/content.md).");
    CLI::App& app = cli.app();
    // Exactly one subcommand is required, which lets the end of main treat whatever is neither
    // build nor list as verify.
    app.require_subcommand(1);
    // The options keep references to these strings and fill them during parse, so they must
    // outlive it. One file string serves two subcommands because a run takes just one of them.
    std::string dir, out, file;
    CLI::App* buildCmd = app.add_subcommand("build", "Makes the bundle OUT from the files of DIR");
    buildCmd->add_option("DIR", dir, "The folder of the bundle's files")->required();
    buildCmd->add_option("OUT", out, "The bundle to write")->required();
    CLI::App* listCmd = app.add_subcommand("list", "Prints the bundle's name, assets, scenes and entries");
    listCmd->add_option("FILE", file, "The bundle")->required();
    CLI::App* verifyCmd =
        app.add_subcommand("verify", "Checks the bundle as the game does, and every file in it");
    verifyCmd->add_option("FILE", file, "The bundle")->required();
    if (auto exit = cli.parse(argc, argv)) return *exit;
    if (buildCmd->parsed()) return build(dir, out);
    if (listCmd->parsed()) return list(file);
    return verify(file);
}
