#include "data/SceneRegistry.h"

#include "core/Log.h"
#include "data/SceneBuilder.h"
#include "platform/Folders.h"

#include <filesystem>
#include <memory>

namespace qs::data {

namespace {

/// A scene file's records and their checked plan, kept between loads: a mission scene is loaded again for
/// every mission, and reading its file is about a third of the cost of a load, expanding and checking it
/// another. Read again when the file's size or time of writing changed; checked again when the prefab files
/// were read again.
struct KeptScene {
    std::shared_ptr<const FileDef> def;
    std::shared_ptr<const BuildPlan> plan;
    std::filesystem::file_time_type written{};
    std::uintmax_t size = 0;

    /// Builds the scene of `path` from what is kept, reading and checking what is not.
    bool build(Runtime& runtime, const std::string& path, Prefabs& prefabs, DataError& outError) {
        const FileDef* records = read(path, outError);
        if (!records) return false;
        if (!plan || !isCurrent(*plan, prefabs)) plan = checkFile(*records, outError, prefabs);
        if (!plan) return false;
        const auto held = plan; // a scene built inside this one cannot drop it
        return buildPlan(runtime, *held, nullptr, outError, nullptr, prefabs);
    }

    /// The records of `path`, or nullptr with `outError` set.
    const FileDef* read(const std::string& path, DataError& outError) {
        std::error_code ec1, ec2;
        const auto nowWritten = std::filesystem::last_write_time(path, ec1);
        const auto nowSize = std::filesystem::file_size(path, ec2);
        const bool same = def && !ec1 && !ec2 && nowWritten == written && nowSize == size;
        if (same) return def.get();
        def.reset();
        plan.reset();
        auto fresh = std::make_shared<FileDef>();
        if (!readFile(path, false, *fresh, outError)) return nullptr;
        // Kept for the build; a file whose size or time could not be read is read again next time.
        def = std::move(fresh);
        written = nowWritten;
        size = nowSize;
        return def.get();
    }
};

void registerAliases(Runtime& runtime, const std::string& path) {
    auto text = folders::readTextFile(path);
    if (!text) return;
    Json doc = Json::parse(*text, nullptr, false);
    if (!doc.is_object()) {
        log::error("scene aliases: " + path + " must be one JSON object of alias names to scene names");
        return;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!it->is_string()) {
            log::error("scene aliases: " + path + " at /" + it.key() + ": expected a scene name");
            continue;
        }
        std::string target = it->get<std::string>();
        if (runtime.hasScene(it.key()) && !runtime.hasScene(target)) {
            log::warning("scene aliases: '" + it.key() + "' is a scene of its own; the alias is ignored");
            continue;
        }
        if (!runtime.hasScene(target))
            log::warning("scene aliases: '" + it.key() + "' names '" + target + "', which is not a scene");
        runtime.defineSceneAlias(it.key(), target);
    }
}

} // namespace

int registerScenes(Runtime& runtime, std::string folder, Prefabs& prefabs) {
    if (folder.empty()) folder = folders::applicationDataPath() + "/scenes";
    if (!folders::directoryExists(folder)) {
        log::warning("scenes: no scene folder " + folder);
        return 0;
    }
    int count = 0;
    const std::string ext = ".json";
    for (const std::string& entry : folders::listFolder(folder)) {
        if (entry == "aliases.json" || entry.size() <= ext.size() || entry.front() == '.' ||
            entry.compare(entry.size() - ext.size(), ext.size(), ext) != 0)
            continue;
        std::string name = entry.substr(0, entry.size() - ext.size());
        std::string path = folder + "/" + entry;
        runtime.defineScene(name, [path, &prefabs, kept = std::make_shared<KeptScene>()](Runtime& rt) {
            DataError err;
            if (!kept->build(rt, path, prefabs, err)) {
                log::error("scene file: " + err.message());
                return false;
            }
            return true;
        });
        ++count;
    }
    registerAliases(runtime, folder + "/aliases.json");
    return count;
}

} // namespace qs::data
