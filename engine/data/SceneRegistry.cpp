#include "data/SceneRegistry.h"

#include "core/Log.h"
#include "data/SceneBuilder.h"
#include "platform/Folders.h"

#include <filesystem>
#include <future>
#include <memory>
#include <system_error>

namespace qs::data {

namespace {

/// When a file was written and how long it is; not `known` when either could not be read.
struct Stamp {
    std::filesystem::file_time_type written{};
    std::uintmax_t size = 0;
    bool known = false;

    static Stamp of(const std::string& path) {
        std::error_code ec1, ec2;
        Stamp s{std::filesystem::last_write_time(path, ec1), std::filesystem::file_size(path, ec2), false};
        s.known = !ec1 && !ec2;
        return s;
    }
    bool same(const Stamp& o) const { return known && o.known && written == o.written && size == o.size; }
};

/// One reading of a scene file, stamped before it was read.
struct Reading {
    Stamp stamp;
    std::shared_ptr<const FileDef> def; // nullptr when the file could not be read
    DataError error;

    static Reading of(const std::string& path) {
        Reading r;
        r.stamp = Stamp::of(path);
        auto def = std::make_shared<FileDef>();
        if (readFile(path, false, *def, r.error)) r.def = std::move(def);
        return r;
    }
};

/// A scene file's records and their checked plan, kept between loads: a mission scene is loaded again for
/// every mission, and reading its file is about half the cost of a first load, expanding and checking it
/// much of the rest. Read again when the file's size or time of writing changed; checked again when the
/// prefab files were read again. The file can be read ahead on a thread of its own (the screen that leads to
/// the scene is open), so that even the first load finds its records read.
struct KeptScene {
    std::shared_ptr<const FileDef> def;
    std::shared_ptr<const BuildPlan> plan;
    Stamp stamp;
    std::future<Reading> ahead;

    /// Builds the scene of `path` from what is kept, reading and checking what is not.
    bool build(Runtime& runtime, const std::string& path, Prefabs& prefabs, DataError& outError) {
        const FileDef* records = read(path, outError);
        if (!records) return false;
        if (!plan || !isCurrent(*plan, prefabs)) plan = checkFile(*records, outError, prefabs);
        if (!plan) return false;
        const auto held = plan; // a scene built inside this one cannot drop it
        return buildPlan(runtime, *held, nullptr, outError, nullptr, prefabs);
    }

    /// Starts reading `path` on another thread unless its records are kept or already being read.
    void readAhead(const std::string& path) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        (void)path; // a page without threads reads at the load
#else
        if (ahead.valid() || (def && stamp.same(Stamp::of(path)))) return;
        try {
            ahead = std::async(std::launch::async, [path] { return Reading::of(path); });
        } catch (const std::system_error& e) {
            log::warning("scene file: cannot read " + path + " ahead (" + e.what() +
                         "); it is read at the load");
        }
#endif
    }

    /// The records of `path`, or nullptr with `outError` set.
    const FileDef* read(const std::string& path, DataError& outError) {
        const Stamp now = Stamp::of(path);
        if (ahead.valid()) {
            Reading early = ahead.get();
            // Taken only when the file is as it was when the reading began.
            if (early.def && early.stamp.same(now)) keep(std::move(early));
        }
        if (def && stamp.same(now)) return def.get();
        def.reset();
        plan.reset();
        Reading fresh = Reading::of(path);
        if (!fresh.def) {
            outError = fresh.error;
            return nullptr;
        }
        keep(std::move(fresh)); // a file whose size or time could not be read is read again next time
        return def.get();
    }

private:
    void keep(Reading r) {
        def = std::move(r.def);
        plan.reset();
        stamp = r.stamp;
    }
};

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
        auto kept = std::make_shared<KeptScene>();
        runtime.defineScene(
            name,
            [path, &prefabs, kept](Runtime& rt) {
                DataError err;
                if (!kept->build(rt, path, prefabs, err)) {
                    log::error("scene file: " + err.message());
                    return false;
                }
                return true;
            },
            [path, kept] { kept->readAhead(path); });
        ++count;
    }
    registerAliases(runtime, folder + "/aliases.json");
    return count;
}

} // namespace qs::data
