/*
 * Turns checked bundle bytes into a live AssetBundle and answers requests for its prefabs, scenes
 * and files until it is unloaded. Both load functions end in loadFromMemory, which moves the
 * parsed entries into data_ and connects them twice: as the source of prefabs_ and as a mount in
 * assetfiles. Objects built from the bundle carry its id in a BundleObject, by which unload finds
 * them again. The entry bytes stay in data_ after an unload, so loaded_ is what stops further
 * building.
 */
#include "assets/AssetBundle.h"

#include "core/AssetFiles.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "core/TypeRegistry.h"
#include "data/SceneBuilder.h"
#include "data/SceneDef.h"
#include "platform/Folders.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace qs {

namespace {

// Starts at 1 so that no bundle gets 0, the value a fresh BundleObject holds.
int g_nextId = 1;

/// Scene names that bundles defined, by runtime: a later bundle may define them again, but never a scene of
/// the game.
std::set<std::string, std::less<>>& bundleSceneNames(const Runtime& runtime) {
    static std::map<const Runtime*, std::set<std::string, std::less<>>> names;
    return names[&runtime];
}

// Drops the folders and the last extension only: "prefabs/Harbour.json" gives "Harbour",
// "prefabs/a.b.json" gives "a.b".
std::string stem(std::string_view path) {
    return std::filesystem::path(std::string(path)).stem().string();
}

} // namespace

void BundleObject::describe(TypeBuilder<BundleObject>& t) {
    t.field("bundle", &BundleObject::bundle);
}

namespace assets {
void registerTypes() {
    TypeRegistry::global().add<BundleObject>();
}
} // namespace assets

std::shared_ptr<AssetBundle> AssetBundle::loadFromFile(const std::string& path, std::string& outError,
                                                       const assets::BundleLimits& limits) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        outError = path + ": not a file";
        return nullptr;
    }
    // The size is tested before the read, so an oversized file never fills memory. With the
    // default limit a file of exactly 67108864 bytes still passes.
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size > limits.maxArchiveBytes) {
        outError = path + (ec ? ": cannot be read"
                              : ": larger than " + std::to_string(limits.maxArchiveBytes) + " bytes");
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        outError = path + ": cannot be read";
        return nullptr;
    }
    return loadFromMemory(bytes, path, outError, limits);
}

std::shared_ptr<AssetBundle> AssetBundle::loadFromMemory(std::string_view bytes, std::string label,
                                                         std::string& outError,
                                                         const assets::BundleLimits& limits) {
    assets::BundleReadResult read = assets::readBundle(bytes, limits);
    if (!read.ok()) {
        outError = label + ": " + read.error;
        return nullptr;
    }
    // The constructor is private, which std::make_shared could not reach.
    std::shared_ptr<AssetBundle> bundle(new AssetBundle());
    // Kept weak: a shared_ptr to itself would keep the bundle alive forever. registerScenes hands
    // copies of it to the scene loaders.
    bundle->self_ = bundle;
    bundle->source_ = std::move(label);
    bundle->data_ = std::move(read.data);
    bundle->id_ = g_nextId++;
    bundle->loaded_ = true;
    // The two callbacks below hold a plain pointer, as a shared_ptr would make the bundle own
    // itself. It stays valid because prefabs_ is a member and the destructor unmounts the other
    // callback.
    AssetBundle* raw = bundle.get();
    bundle->prefabs_.setSource("bundle '" + bundle->name() + "'",
                               [raw](std::string_view name) -> std::optional<std::string> {
                                   auto it = raw->data_.files.find("prefabs/" + std::string(name) + ".json");
                                   if (it == raw->data_.files.end()) return std::nullopt;
                                   return it->second;
                               });
    // Lends pointers straight into data_.files without copying, so the map must not change while
    // the mount exists. A nullptr means this bundle has no such file.
    bundle->mountId_ =
        assetfiles::mount([raw](std::string_view kind, std::string_view name) -> const std::string* {
            auto find = [raw](const std::string& path) -> const std::string* {
                auto it = raw->data_.files.find(path);
                return it == raw->data_.files.end() ? nullptr : &it->second;
            };
            if (kind == "mesh") {
                // The binary form wins when a mesh is present as both .glb and .gltf.
                if (const std::string* glb = find("meshes/" + std::string(name) + ".glb")) return glb;
                return find("meshes/" + std::string(name) + ".gltf");
            }
            if (kind == "sound") return find("sounds/" + std::string(name) + ".wav");
            if (kind == "texture") return find("textures/" + std::string(name) + ".png");
            return nullptr;
        });
    return bundle;
}

AssetBundle::~AssetBundle() {
    unload(false);
}

std::vector<std::string> AssetBundle::assetNames() const {
    return data_.manifest.assets;
}

std::vector<std::string> AssetBundle::scenePaths() const {
    return data_.manifest.scenes;
}

std::string AssetBundle::sceneName(std::string_view path) {
    return stem(path);
}

GameObject* AssetBundle::loadAsset(std::string_view asset) {
    if (!loaded_) {
        log::error("bundle '" + name() + "': unloaded; no asset '" + std::string(asset) + "'");
        return nullptr;
    }
    const std::string* found = nullptr;
    // The first match in manifest order wins; both "prefabs/Harbour.json" and "Harbour" find the
    // same entry.
    for (const std::string& path : data_.manifest.assets)
        if (path == asset || stem(path) == asset) {
            found = &path;
            break;
        }
    if (!found) {
        log::error("bundle '" + name() + "' has no asset '" + std::string(asset) + "'");
        return nullptr;
    }
    Runtime* rt = Runtime::currentOrNull();
    if (!rt) return nullptr;
    std::string why;
    GameObject* made = buildAsset(*rt, *found, why);
    if (!made) log::error("bundle '" + name() + "': " + why);
    return made;
}

GameObject* AssetBundle::buildAsset(Runtime& runtime, const std::string& path, std::string& outError) {
    data::DataError err;
    GameObject* made = prefabs_.templateFor(runtime, stem(path), err);
    if (!made) {
        outError = "asset '" + path + "' does not build: " + err.message();
        return nullptr;
    }
    // A template is kept and returned again by later calls, so the marker is added only the first
    // time. Copies inherit it, which lets unload(true) find them.
    if (!made->getComponent<BundleObject>()) made->addComponent<BundleObject>()->bundle = id_;
    return made;
}

bool AssetBundle::buildAssets(std::string& outError) {
    Runtime* rt = Runtime::currentOrNull();
    if (!loaded_ || !rt) {
        outError = loaded_ ? "no runtime to build its assets in" : "unloaded";
        return false;
    }
    // Stops at the first failure; templates already built are not undone here.
    for (const std::string& path : data_.manifest.assets)
        if (!buildAsset(*rt, path, outError)) return false;
    return true;
}

bool AssetBundle::buildScene(Runtime& runtime, const std::string& path) {
    auto it = data_.files.find(path);
    // The entry is still found after an unload, so the loaded_ test is needed to refuse the scene.
    if (!loaded_ || it == data_.files.end()) {
        log::error("scene '" + sceneName(path) + "': its bundle '" + name() + "' was unloaded");
        return false;
    }
    data::FileDef def;
    data::DataError err;
    std::vector<GameObject*> roots;
    // The build runs only if the parse succeeded, and err holds the message of whichever step
    // failed. The `false` says that the file is a scene, not a prefab.
    if (!data::parseFile(it->second, "bundle '" + name() + "' " + path, false, def, err) ||
        !data::buildFile(runtime, def, nullptr, err, &roots, prefabs_)) {
        log::error("scene file: " + err.message());
        return false;
    }
    for (GameObject* root : roots)
        root->addComponent<BundleObject>()->bundle = id_;
    return true;
}

int AssetBundle::registerScenes(Runtime& runtime) {
    int count = 0;
    for (const std::string& path : data_.manifest.scenes) {
        const std::string scene = sceneName(path);
        // If the game itself defines "Plaza", a bundle's "Plaza" is skipped. If an earlier bundle
        // defined it, the name is in the set and the new definition goes ahead.
        if (runtime.hasScene(scene) && !bundleSceneNames(runtime).count(scene)) {
            log::error("bundle '" + name() + "': its scene '" + scene +
                       "' would replace a scene of the game; ignored");
            continue;
        }
        // The runtime may keep this loader longer than the bundle lives. The weak reference lets
        // the bundle be freed, and lock() keeps it alive while a scene is being built.
        std::weak_ptr<AssetBundle> weak = self_;
        runtime.defineScene(scene, [weak, path, scene](Runtime& rt) {
            std::shared_ptr<AssetBundle> bundle = weak.lock();
            if (!bundle) {
                log::error("scene '" + scene + "': its bundle was unloaded");
                return false;
            }
            return bundle->buildScene(rt, path);
        });
        if (path != scene) runtime.defineSceneAlias(path, scene);
        bundleSceneNames(runtime).insert(scene);
        ++count;
    }
    return count;
}

void AssetBundle::unload(bool unloadAllLoadedObjects) {
    if (!loaded_) return;
    // Cleared first, so a second call, or the destructor after an explicit unload, returns at
    // once.
    loaded_ = false;
    // Without a current runtime there are no objects to remove, but the prefabs and the mount
    // below are still released.
    if (Runtime* rt = Runtime::currentOrNull()) {
        if (unloadAllLoadedObjects) {
            auto fromHere = [this](const GameObject* obj) {
                const BundleObject* mark = obj ? obj->getComponent<BundleObject>() : nullptr;
                return mark && mark->bundle == id_;
            };
            for (GameObject* obj : rt->allObjects()) {
                // Destroys only the topmost marked object of a chain; a marked child of a marked
                // parent is left to go with that parent.
                const Transform* parent = obj->transform().parent();
                if (fromHere(obj) && !(parent && fromHere(&parent->gameObject()))) rt->destroy(obj);
            }
        }
        // The root must be fetched before clear() below, while prefabs_ still has its templates.
        if (GameObject* root = prefabs_.templatesRoot(*rt)) rt->destroy(root);
    }
    prefabs_.clear();
    assetfiles::unmount(mountId_);
    mountId_ = 0;
}

// The whole load happens before this returns; a failed one leaves assetBundle null and the reason
// in the request's error.
std::shared_ptr<AssetBundleCreateRequest> loadFromFileAsync(const std::string& path) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    request->assetBundle = AssetBundle::loadFromFile(path, request->error);
    return request;
}

} // namespace qs
