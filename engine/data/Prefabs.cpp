/*
 * Finds prefabs by name through caches that build on each other: `find` keeps parsed definitions,
 * `plan` keeps what the scene builder checked from them, and `build` makes objects from a plan.
 * Templates are built the same way, but only their root is remembered, so that fields can refer to
 * it. Plans point into the cached definitions, so `clear` must drop both together, and it raises
 * the generation so that a plan held elsewhere can be told to be outdated. Definitions and plans
 * that fail are not kept, so the next call tries again.
 */
#include "data/Prefabs.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "data/BuildInternal.h"
#include "platform/Folders.h"

namespace qs::data {

Prefabs& Prefabs::shared() {
    static Prefabs library;
    return library;
}

void Prefabs::setFolder(std::string folder) {
    folder_ = std::move(folder);
    source_ = nullptr;
    clear();
}

// Reuses `folder_` for the label, so error paths read `label/name.json` although no such file is
// opened.
void Prefabs::setSource(std::string label, Source source) {
    folder_ = std::move(label);
    source_ = std::move(source);
    clear();
}

std::string Prefabs::folder() const {
    return folder_.empty() ? folders::applicationDataPath() + "/prefabs" : folder_;
}

void Prefabs::clear() {
    plans_.clear();
    files_.clear();
    templates_.clear();
    ++generation_;
}

bool Prefabs::validName(std::string_view name) {
    // Names become file names: no folders, nothing hidden, nothing that walks out of the prefab folder.
    if (name.empty() || name.size() > 128 || name.front() == '.' || name.front() == ' ') return false;
    // The leading-dot test above already stops `..`, and a slash fails here, so `a/b` is refused
    // while `boss.v2` passes.
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                  c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// The returned pointer stays good until `clear`, because the map owns each definition through its
// own allocation and adding others does not move it.
const FileDef* Prefabs::find(std::string_view name, DataError& outError) {
    auto it = files_.find(name);
    if (it != files_.end()) return it->second.get();
    std::string path = folder() + "/" + std::string(name) + ".json";
    if (!validName(name)) {
        outError = {path, "", "a prefab name (letters, digits, space, '_', '-', '.')", shortDump(Json(name))};
        return nullptr;
    }
    auto def = std::make_unique<FileDef>();
    if (source_) {
        std::optional<std::string> text = source_(name);
        if (!text) {
            outError = {path, "", "a readable file", ""};
            return nullptr;
        }
        if (!parseFile(*text, path, true, *def, outError)) return nullptr;
    } else {
        if (!folders::fileExists(path)) {
            outError = {path, "", "a readable file", ""};
            return nullptr;
        }
        if (!readFile(path, true, *def, outError)) return nullptr;
    }
    const FileDef* raw = def.get();
    files_.emplace(std::string(name), std::move(def));
    return raw;
}

std::shared_ptr<const BuildPlan> Prefabs::plan(std::string_view name, DataError& outError) {
    auto it = plans_.find(name);
    if (it != plans_.end()) return it->second;
    // Nested prefabs are expanded into this plan by way of `find`, so their own plans are neither
    // needed nor made here.
    auto made = detail::checkPrefab(*this, name, outError);
    if (made) plans_.emplace(std::string(name), made);
    return made;
}

GameObject* Prefabs::build(Runtime& runtime, std::string_view name, Transform* parent, DataError& outError) {
    return detail::buildPrefab(runtime, *this, name, parent, nullptr, outError);
}

GameObject* Prefabs::instantiate(Runtime& runtime, std::string_view name, Transform* parent) {
    DataError err;
    GameObject* made = build(runtime, name, parent, err);
    if (!made) log::error("cannot make prefab '" + std::string(name) + "': " + err.message());
    return made;
}

GameObject* Prefabs::instantiate(Runtime& runtime, std::string_view name, Vec3 position, Quat rotation,
                                 Transform* parent) {
    // Opened here so that placing the object falls inside the same batch as making it; `endBatch`
    // is reached after a failed build too.
    runtime.beginBatch();
    GameObject* made = instantiate(runtime, name, parent);
    if (made) made->transform().setPositionAndRotation(position, rotation);
    runtime.endBatch();
    return made;
}

GameObject* Prefabs::templateFor(Runtime& runtime, std::string_view name, DataError& outError) {
    auto it = templates_.find(name);
    // An entry counts only while its object lives and belongs to this runtime; otherwise the
    // template is built again and replaces it.
    if (it != templates_.end() && it->second && &it->second->runtime() == &runtime) return it->second.get();
    GameObject* root = templatesRoot(runtime);
    if (!root) {
        root = runtime.createObject("Prefab Templates");
        root->setActive(false); // templates never run; copies of them do
        runtime.dontDestroyOnLoad(root);
        templatesRoot_ = root;
    }
    std::string key(name);
    // The callback records the root before any field is read, so a prefab with a field naming
    // itself finds the unfinished template instead of building without end.
    return detail::buildPrefab(
        runtime, *this, name, &root->transform(), [this, key](GameObject& made) { templates_[key] = &made; },
        outError);
}

// Matches the template's root only; a child of a template gives an empty name.
std::string Prefabs::templateName(const GameObject& object) const {
    for (const auto& [name, ref] : templates_)
        if (ref.get() == &object) return name;
    return {};
}

GameObject* Prefabs::templatesRoot(const Runtime& runtime) const {
    GameObject* root = templatesRoot_.get();
    return root && &root->runtime() == &runtime ? root : nullptr;
}

} // namespace qs::data
