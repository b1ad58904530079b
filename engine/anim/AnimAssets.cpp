/*
 * Reads skinned models and controller definitions on first request and hands every caller a shared
 * pointer to the same immutable copy. Both loaders put a null entry in their cache before touching
 * the disk, so a failed name is not tried or logged again until clearAssets empties the caches.
 * The caches are function-local statics without a lock, so calls must not overlap between threads.
 * registerTypes stands apart from this: it adds the animation types to the global registry.
 */
#include "anim/AnimAssets.h"

#include "anim/Animation.h"
#include "anim/Animator.h"
#include "anim/FollowJoint.h"
#include "anim/SkinnedMeshRenderer.h"
#include "core/Log.h"
#include "platform/Folders.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace qs::anim {

namespace {

// The transparent comparator lets find take a string_view without building a std::string for each
// cache hit.
std::map<std::string, std::shared_ptr<const SkinnedModel>, std::less<>>& models() {
    static std::map<std::string, std::shared_ptr<const SkinnedModel>, std::less<>> m;
    return m;
}

std::map<std::string, std::shared_ptr<const ControllerDef>, std::less<>>& controllers() {
    static std::map<std::string, std::shared_ptr<const ControllerDef>, std::less<>> m;
    return m;
}

constexpr std::uintmax_t kMaxControllerBytes = 1u << 20;

} // namespace

bool validAssetName(std::string_view name) {
    // Two dots are refused anywhere, so "a..b" fails as well, while inner slashes such as
    // "people/guard" pass.
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.find("..") != std::string_view::npos)
        return false;
    // Reading bytes as unsigned keeps UTF-8 bytes from 0x80 up from turning negative and being
    // refused as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == '\\' || c == ':' || c == 0x7f) return false;
    return true;
}

std::shared_ptr<const SkinnedModel> model(std::string_view name) {
    auto& cache = models();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    // Map nodes do not move, so the reference stays good, and the null it holds is what a failure
    // leaves behind.
    std::shared_ptr<const SkinnedModel>& slot = cache[std::string(name)];
    if (!validAssetName(name)) {
        log::error("animation: model name '" + std::string(name) + "' is not a valid asset name");
        return slot;
    }
    std::string base = folders::applicationDataPath() + "/meshes/" + std::string(name);
    // The first regular file found decides: if a .glb exists but does not load, the .gltf beside
    // it is not tried.
    for (const char* ext : {".glb", ".gltf", ""}) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(base + ext, ec)) continue;
        auto loaded = std::make_shared<SkinnedModel>();
        std::string err;
        if (loadSkinnedModel(base + ext, *loaded, err))
            slot = std::move(loaded);
        else
            log::error("animation: model '" + std::string(name) + "' not loaded: " + err);
        return slot;
    }
    log::error("animation: model '" + std::string(name) + "' not found in " + folders::applicationDataPath() +
               "/meshes");
    return slot;
}

std::shared_ptr<const ControllerDef> controller(std::string_view name) {
    auto& cache = controllers();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<const ControllerDef>& slot = cache[std::string(name)];
    if (!validAssetName(name)) {
        log::error("animation: controller name '" + std::string(name) + "' is not a valid asset name");
        return slot;
    }
    std::string path = folders::applicationDataPath() + "/animation/" + std::string(name) + ".json";
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxControllerBytes) {
        log::error("animation: controller file " + path + (ec ? " cannot be read" : " is too large"));
        return slot;
    }
    std::ifstream in(path, std::ios::binary);
    // With exceptions off, malformed text gives a discarded value, which is tested below.
    Json json = Json::parse(in, nullptr, false);
    data::DataError err;
    err.file = path;
    auto def = std::make_shared<ControllerDef>();
    if (json.is_discarded()) {
        err.expected = "a JSON document";
        log::error("animation: " + err.message());
    } else if (!parseController(json, *def, err)) {
        log::error("animation: " + err.message());
    } else {
        def->name = std::string(name);
        slot = std::move(def);
    }
    return slot;
}

// Bodies that still hold a pointer keep their old copy; only later requests read the files again.
void clearAssets() {
    models().clear();
    controllers().clear();
}

void registerTypes() {
    auto& r = TypeRegistry::global();
    r.add<AnimationClipEntry>();
    r.add<SkinnedMeshRenderer>();
    r.add<Animation>();
    r.add<Animator>();
    r.add<FollowJoint>();
}

} // namespace qs::anim
