// quiverstone-bake: bakes the navigation meshes of scenes (docs/nav.md).
//
//   quiverstone-bake [--data DIR] [--check] [--all] [SCENE...]
//
// For each scene, reads its static colliders and the areas it marks not walkable as its data builds them,
// bakes a tiled Detour mesh and writes it beside the scene as DIR/scenes/SCENE.navmesh. --all takes every
// scene that has navigation agents or a mesh already. --check writes nothing: it exits 1 if a mesh is missing
// (for a scene with agents), damaged, or stale (baked from other geometry than the scene has now). A scene's
// parts with meshes of their own (NavMeshModifier "ownMesh", one level's scenery) are baked too, each with
// the scene's geometry, into DIR/scenes/SCENE.<ownMesh>.navmesh.
//
//   quiverstone-bake [--data DIR] [--check] --placed CONTENT SCENE
//
// Content placed into a scene (a chapter's environment, placed at the origin): bakes SCENE with each asset of
// the content folder CONTENT (its bundle.json "assets", else every prefab) placed there, into
// CONTENT/nav/<Asset>.navmesh, which the content's bundle carries.

#include "setup/GameSetup.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "data/Prefabs.h"
#include "nav/NavGeometry.h"
#include "nav/NavMeshBake.h"
#include "nav/NavMeshFile.h"
#include "nav/NavMeshModifier.h"
#include "platform/CommandLine.h"
#include "platform/Folders.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Options {
    std::string data;
    bool check = false;
    bool all = false;
    std::vector<std::string> scenes;
    std::string placed;
};

/// Returns the exit code if the program should stop at once (--help, --version, a bad command line).
std::optional<int> parse(int argc, char** argv, Options& o) {
    qs::CommandLine cli("quiverstone-bake",
                        "Bakes the navigation meshes of scenes beside them (docs/nav.md), or checks them.");
    CLI::App& app = cli.app();
    cli.addText("--data", o.data,
                "The data folder whose scenes/ are read (default: data/ or the source tree's)")
        ->type_name("DIR");
    app.add_flag("--check", o.check, "Write nothing; exit 1 if a mesh is missing, damaged or stale");
    app.add_flag("--all", o.all, "Every scene that has navigation agents or a mesh already");
    cli.addText("--placed", o.placed,
                "A content folder whose assets are placed into the SCENE at the origin; its meshes go to "
                "CONTENT/nav/")
        ->type_name("CONTENT");
    app.add_option("scenes", o.scenes, "The scenes to bake")->type_name("SCENE");
    if (auto exit = cli.parse(argc, argv)) return exit;
    if (!o.placed.empty() && (o.all || o.scenes.size() != 1)) {
        std::fprintf(stderr, "quiverstone-bake: --placed takes one SCENE and no --all\n");
        return 2;
    }
    if (!o.all && o.scenes.empty()) {
        std::fprintf(
            stderr,
            "quiverstone-bake: name a SCENE or --all\nRun \"quiverstone-bake --help\" for the options.\n");
        return 2;
    }
    return std::nullopt;
}

bool bakeOrCheck(const Options& o, const qs::NavGeometry& geometry, const std::string& path,
                 const std::string& again);

/// One scene: bakes it, or checks its mesh. False on any failure (printed).
bool processScene(const Options& o, const std::string& scene, bool mustHaveMesh) {
    qs::Runtime runtime;
    game::registerScenes(runtime, o.data);
    qs::SceneNavInfo info;
    qs::LogCapture log;
    if (!runtime.hasScene(scene) || !qs::gatherSceneGeometry(runtime, scene, info)) {
        std::fprintf(stderr, "quiverstone-bake: scene '%s' cannot be loaded\n", scene.c_str());
        for (const qs::LogLine& line : log.lines())
            if (line.level == qs::LogLevel::Error) std::fprintf(stderr, "  %s\n", line.text.c_str());
        return false;
    }
    const std::string path = o.data + "/scenes/" + scene + ".navmesh";
    if (!mustHaveMesh && !info.hasAgents && info.ownMeshParts.empty() && !qs::folders::fileExists(path))
        return true;
    const std::string again = "quiverstone-bake " + scene;
    bool ok = bakeOrCheck(o, info.geometry, path, again);
    // Parts with meshes of their own: the scene's geometry followed by the part's, as the game checks it.
    std::vector<std::string> names;
    std::vector<std::pair<std::string, qs::NavGeometry>> jobs; // mesh path, geometry
    for (qs::GameObject* part : info.ownMeshParts) {
        const std::string& name = part->getComponent<qs::NavMeshModifier>()->ownMesh;
        if (!qs::NavMeshModifier::validMeshName(name) ||
            std::find(names.begin(), names.end(), name) != names.end()) {
            std::fprintf(stderr, "quiverstone-bake: %s: '%s' asks for a mesh named '%s' (%s)\n",
                         scene.c_str(), part->name().c_str(), name.c_str(),
                         qs::NavMeshModifier::validMeshName(name) ? "named twice" : "not a valid name");
            ok = false;
            continue;
        }
        names.push_back(name);
        qs::NavGeometry geometry = info.geometry;
        qs::appendNavGeometry(geometry, qs::gatherNavGeometry(qs::hierarchyOf(*part), true));
        jobs.emplace_back(o.data + "/scenes/" + scene + "." + name + ".navmesh", std::move(geometry));
    }
    // Each mesh is baked on its own (Recast keeps no shared state): a few at a time.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> allOk{true};
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++)
            if (!bakeOrCheck(o, jobs[i].second, jobs[i].first, again)) allOk = false;
    };
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers && i < jobs.size(); ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    return ok && allOk;
}

/// Bakes the geometry into `path`, or with --check compares the mesh there with it.
bool bakeOrCheck(const Options& o, const qs::NavGeometry& geometry, const std::string& path,
                 const std::string& again) {
    const qs::NavBakeSettings settings;
    if (o.check) {
        qs::NavMeshData data;
        std::string error;
        if (!qs::readNavMeshFile(path, data, error)) {
            std::fprintf(stderr, "quiverstone-bake: %s\n", error.c_str());
            return false;
        }
        if (data.geometryHash != qs::hashNavGeometry(geometry, settings)) {
            std::fprintf(stderr,
                         "quiverstone-bake: %s is stale (the scene's geometry changed); bake it again with "
                         "%s\n",
                         path.c_str(), again.c_str());
            return false;
        }
        std::printf("%s matches its scene\n", path.c_str());
        return true;
    }
    qs::NavMeshData data;
    std::string error;
    if (!qs::bakeNavMesh(geometry, settings, data, error)) {
        std::fprintf(stderr, "quiverstone-bake: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    // The game reads a mesh with checks Detour lacks: a mesh it would refuse is not written.
    qs::NavMeshData reread;
    if (!qs::decodeNavMesh(qs::encodeNavMesh(data), reread, error)) {
        std::fprintf(stderr,
                     "quiverstone-bake: %s: the baked mesh fails the game's checks (%s); not written\n",
                     path.c_str(), error.c_str());
        return false;
    }
    if (!qs::writeNavMeshFile(path, data, error)) {
        std::fprintf(stderr, "quiverstone-bake: %s\n", error.c_str());
        return false;
    }
    std::size_t bytes = qs::encodeNavMesh(data).size();
    std::printf("baked %s: %zu tiles, %zu bytes, from %zu triangles\n", path.c_str(), data.tiles.size(),
                bytes, geometry.triangles.size() / 3);
    return true;
}

/// The assets of a content folder: its bundle.json "assets", else every prefab.
std::vector<std::string> contentAssets(const std::string& folder) {
    std::vector<std::string> assets;
    if (auto text = qs::folders::readTextFile(folder + "/bundle.json")) {
        nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
        if (doc.is_object() && doc.contains("assets") && doc["assets"].is_array()) {
            for (const auto& a : doc["assets"])
                if (a.is_string())
                    assets.push_back(std::filesystem::path(a.get<std::string>()).stem().string());
            return assets;
        }
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder + "/prefabs", ec))
        if (e.path().extension() == ".json") assets.push_back(e.path().stem().string());
    std::sort(assets.begin(), assets.end());
    return assets;
}

/// Each asset of the content folder placed into the scene at the origin: bakes or checks its mesh.
bool processPlaced(const Options& o, const std::string& scene) {
    bool ok = true;
    for (const std::string& asset : contentAssets(o.placed)) {
        qs::Runtime runtime;
        game::registerScenes(runtime, o.data);
        qs::SceneNavInfo info;
        qs::LogCapture log;
        auto printErrors = [&log] {
            for (const qs::LogLine& line : log.lines())
                if (line.level == qs::LogLevel::Error) std::fprintf(stderr, "  %s\n", line.text.c_str());
        };
        if (!runtime.hasScene(scene) || !qs::gatherSceneGeometry(runtime, scene, info)) {
            std::fprintf(stderr, "quiverstone-bake: scene '%s' cannot be loaded\n", scene.c_str());
            printErrors();
            return false;
        }
        qs::data::Prefabs prefabs;
        prefabs.setFolder(o.placed + "/prefabs");
        qs::data::DataError err;
        qs::GameObject* made = prefabs.templateFor(runtime, asset, err);
        if (!made) {
            std::fprintf(stderr, "quiverstone-bake: %s: asset '%s' does not build: %s\n", o.placed.c_str(),
                         asset.c_str(), err.message().c_str());
            ok = false;
            continue;
        }
        qs::GameObject* copy = runtime.instantiate(*made, qs::Vec3{}, qs::Quat::identity());
        copy->setActive(true);
        qs::appendNavGeometry(info.geometry, qs::gatherNavGeometry(qs::hierarchyOf(*copy), true));
        std::error_code ec;
        std::filesystem::create_directories(o.placed + "/nav", ec);
        ok = bakeOrCheck(o, info.geometry, o.placed + "/nav/" + asset + ".navmesh",
                         "quiverstone-bake --placed " + o.placed + " " + scene) &&
             ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (auto exit = parse(argc, argv, o)) return *exit;
    if (o.data.empty()) o.data = qs::folders::directoryExists("data/scenes") ? "data" : QS_DEFAULT_DATA_DIR;
    qs::folders::setApplicationDataPath(o.data);
    // Scene code may write the save file and settings as a scene starts: keep that out of the player's
    // folder, in a scratch folder removed at the end.
    std::string scratch = (std::filesystem::temp_directory_path() / "quiverstone-bake-XXXXXX").string();
    if (!::mkdtemp(scratch.data())) {
        std::fprintf(stderr, "quiverstone-bake: cannot make a scratch folder\n");
        return 1;
    }
    qs::folders::setPersistentDataPath(scratch);
    // Scene code logs as it builds (a missing sound, no server); only the bake's own lines matter here.
    qs::log::setQuiet(true);
    game::registerTypes();

    std::vector<std::string> scenes = o.scenes;
    if (o.all) {
        qs::Runtime runtime;
        game::registerScenes(runtime, o.data);
        for (const std::string& name : runtime.sceneNames())
            scenes.push_back(name);
    }
    bool ok = true;
    if (!o.placed.empty())
        ok = processPlaced(o, scenes.front());
    else
        for (const std::string& scene : scenes)
            ok = processScene(o, scene, !o.all) && ok;
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return ok ? 0 : 1;
}
