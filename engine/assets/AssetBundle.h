#pragma once
// A loaded content bundle (assets/BundleFile.h): its asset names and scene paths, its assets as templates to
// copy, its scenes for scene loads by name, and its meshes and sounds lent to the renderer and the sound
// clips.
//
//     std::string why;
//     auto bundle = qs::AssetBundle::loadFromFile(path, why);     // nullptr and `why` if it is refused
//     qs::GameObject* asset = bundle->loadAsset("Harbour");        // a template; copy it with instantiate
//     bundle->registerScenes(runtime);                              // runtime.loadScene("Plaza") finds it
//     bundle->unload(true);                                         // and every live object made from it
//
// Objects made from a bundle (copies of its templates, the objects of its scenes) carry a `BundleObject`
// marker. `unload(false)` removes the templates and lends no more files, but live copies stay and keep
// working (meshes the renderer already has are still drawn; new look-ups of the bundle's meshes and sounds
// find nothing, logged once). `unload(true)` also removes every live object made from the bundle, at the end
// of the frame.

#include "assets/BundleFile.h"

#include "core/Component.h"
#include "core/Coroutine.h"
#include "data/Prefabs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class GameObject;
class Runtime;

/// Marks an object made from a content bundle (copied with the object, so copies of copies carry it too).
class BundleObject : public Component {
public:
    /// The id of the bundle it came from.
    int bundle = 0;
    static void describe(TypeBuilder<BundleObject>& t);
};

class AssetBundle {
public:
    /// Reads and checks the bundle file; nullptr with `outError` set if it is refused.
    static std::shared_ptr<AssetBundle> loadFromFile(const std::string& path, std::string& outError,
                                                     const assets::BundleLimits& limits = {});
    /// The same for bundle bytes (a download); `label` names them in errors.
    static std::shared_ptr<AssetBundle> loadFromMemory(std::string_view bytes, std::string label,
                                                       std::string& outError,
                                                       const assets::BundleLimits& limits = {});

    /// Unloads without removing live objects.
    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    const std::string& name() const { return data_.manifest.name; }
    /// Where it was loaded from (the file, or the label of the bytes).
    const std::string& source() const { return source_; }
    int id() const { return id_; }
    /// The paths of its assets ("prefabs/Harbour.json"), in manifest order.
    std::vector<std::string> assetNames() const;
    /// The paths of its scenes ("scenes/Plaza.json"), in manifest order.
    std::vector<std::string> scenePaths() const;
    /// The manifest and the bytes of every entry.
    const assets::BundleData& data() const { return data_; }
    bool loaded() const { return loaded_; }

    /// The inactive template of the asset of that name (the path, or its file name without folder or
    /// extension), built on first use in the current runtime and kept by the bundle; nullptr (logged) if the
    /// bundle has no such asset, is unloaded, or the asset's file does not build.
    GameObject* loadAsset(std::string_view name);
    /// Builds the template of every asset in the current runtime, as `loadAsset` would, without logging;
    /// false with `outError` naming the first asset that does not build.
    bool buildAssets(std::string& outError);
    /// Defines each of its scenes in `runtime` under its file name without folder or extension, with its path
    /// as an alias. A name that is already a scene of the game is refused (logged). Returns how many were
    /// defined. Loading such a scene after the bundle is gone fails with a log line.
    int registerScenes(Runtime& runtime);
    /// The scene name a scene path is registered under ("scenes/Plaza.json" → "Plaza").
    static std::string sceneName(std::string_view path);

    /// Removes the templates and stops lending files; with `unloadAllLoadedObjects` also removes every live
    /// object made from the bundle (see the top of this file). Safe to call twice.
    void unload(bool unloadAllLoadedObjects);

private:
    AssetBundle() = default;
    bool buildScene(Runtime& runtime, const std::string& path);
    /// The template of the asset at `path` (a manifest entry), marked as the bundle's; nullptr with
    /// `outError`.
    GameObject* buildAsset(Runtime& runtime, const std::string& path, std::string& outError);

    std::string source_;
    assets::BundleData data_;
    int id_ = 0;
    bool loaded_ = false;
    std::uint64_t mountId_ = 0;
    data::Prefabs prefabs_;
    std::weak_ptr<AssetBundle> self_;
};

/// A bundle load that a routine waits for (`co_await request;`). The bundle is read when the load is asked
/// for; the routine goes on at the next frame.
class AssetBundleCreateRequest : public AsyncOperation {
public:
    bool isDone() const override { return true; }
    /// The bundle, or nullptr with `error` set.
    std::shared_ptr<AssetBundle> assetBundle;
    std::string error;
};
std::shared_ptr<AssetBundleCreateRequest> loadFromFileAsync(const std::string& path);

namespace assets {
/// Registers the types of this module (the `BundleObject` marker).
void registerTypes();
} // namespace assets

} // namespace qs
