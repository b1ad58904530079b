#pragma once
// The prefab library: prefab files of data/prefabs/ by name, read once and kept; fresh instances built by
// name at run time; and one inactive template object per prefab for fields that name a prefab (a spawner's
// enemy template), kept under a surviving inactive root "Prefab Templates".

#include "core/GameObject.h"
#include "core/Handle.h"
#include "data/SceneDef.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qs {
class Runtime;
}

namespace qs::data {

struct BuildPlan;

class Prefabs {
public:
    /// The library the scene loader and game code use.
    static Prefabs& shared();

    /// Where a prefab's text comes from when it is not a file of the folder (a loaded content bundle): the
    /// text for a name, or nothing.
    using Source = std::function<std::optional<std::string>(std::string_view name)>;

    /// The folder of prefab files; empty means `<application data folder>/prefabs`.
    void setFolder(std::string folder);
    /// Reads prefabs from `source` instead of a folder; `label` names it in errors ("bundle 'harbour'").
    void setSource(std::string label, Source source);
    /// The folder, or the label of the source.
    std::string folder() const;
    /// Forgets the files read so far (they are read again on next use), their build plans and the templates.
    void clear();
    /// Counts the calls of `clear`: a plan checked against an earlier count points at forgotten files.
    std::uint64_t generation() const { return generation_; }

    /// True if `name` is a usable prefab name (letters, digits, space, `_`, `-`, `.`; no folders).
    static bool validName(std::string_view name);
    /// The prefab's definition, read on first use; nullptr with `outError` set if it is missing or bad.
    const FileDef* find(std::string_view name, DataError& outError);
    /// The prefab expanded and checked, ready to build, made on first use; nullptr with `outError` set.
    std::shared_ptr<const BuildPlan> plan(std::string_view name, DataError& outError);

    /// A new instance of the prefab (built from its file, so references inside point into the new copy).
    /// nullptr (logged) if the prefab is missing or bad.
    GameObject* instantiate(Runtime& runtime, std::string_view name, Transform* parent = nullptr);
    GameObject* instantiate(Runtime& runtime, std::string_view name, Vec3 position, Quat rotation,
                            Transform* parent = nullptr);
    /// Like `instantiate`, reporting why it failed instead of logging.
    GameObject* build(Runtime& runtime, std::string_view name, Transform* parent, DataError& outError);

    /// The inactive template of the prefab, built on first use in this runtime.
    GameObject* templateFor(Runtime& runtime, std::string_view name, DataError& outError);
    /// The prefab whose template `object` is (the template's root), or empty.
    std::string templateName(const GameObject& object) const;
    /// The root that holds the templates, or nullptr if none was made in this runtime.
    GameObject* templatesRoot(const Runtime& runtime) const;

private:
    std::string folder_;
    Source source_;
    std::map<std::string, std::unique_ptr<FileDef>, std::less<>> files_;
    std::map<std::string, std::shared_ptr<const BuildPlan>, std::less<>> plans_;
    std::uint64_t generation_ = 0;
    std::map<std::string, Ref<GameObject>, std::less<>> templates_;
    Ref<GameObject> templatesRoot_;
};

} // namespace qs::data
