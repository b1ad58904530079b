/*
 * Makes the JSON files of a folder loadable as scenes by name. registerScenes defines the scenes
 * first and reads the alias table last, because registerAliases asks the runtime which names
 * exist. A scene file is opened only when its loader runs, so its errors appear then.
 */
#include "data/SceneRegistry.h"

#include "core/Log.h"
#include "data/SceneBuilder.h"
#include "platform/Folders.h"

namespace qs::data {

namespace {

void registerAliases(Runtime& runtime, const std::string& path) {
    auto text = folders::readTextFile(path);
    if (!text) return;
    // Parsing without exceptions gives a discarded value for bad text, which the object test below
    // catches too.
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
        // An unknown target is only warned about; the alias is defined all the same.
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
        // `path` is copied into the loader but `prefabs` is held by reference, so it must outlive
        // the scene definition.
        runtime.defineScene(name, [path, &prefabs](Runtime& rt) {
            DataError err;
            return loadSceneFile(rt, path, err, prefabs);
        });
        ++count;
    }
    registerAliases(runtime, folder + "/aliases.json");
    return count;
}

} // namespace qs::data
