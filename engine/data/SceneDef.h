#pragma once
// Scene and prefab files read into plain definition records. Nothing here creates objects: the scene builder
// checks these records against the type registry and only then makes objects from them.
//
// The file format is described in docs/scene-format.md.

#include "core/Math.h"
#include "data/DataError.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::data {

using Json = nlohmann::json;

/// One field value as written in a file; `pointer` leads to the value.
struct FieldDef {
    std::string name;
    Json value;
    std::string pointer;
};

struct ComponentDef {
    std::string type;
    std::string id;
    bool enabled = true;
    std::vector<FieldDef> fields;
    std::string pointer;
};

/// A change to an object inside a prefab instance: a child by path (empty: the instance's root), and either
/// field values of one of its components or its active flag.
struct OverrideDef {
    std::string object;
    std::string component;
    int index = 0; // which component of that type, counting from 0
    std::optional<bool> active;
    std::vector<FieldDef> fields;
    std::string pointer;
};

struct ObjectDef {
    std::string pointer;
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> tag;
    std::optional<int> layer;
    std::optional<bool> active;
    std::optional<Vec3> position;
    std::optional<Vec3> rotation; // Euler degrees
    std::optional<Vec3> scale;
    /// Non-empty: this object is an instance of that prefab, with `overrides` applied.
    std::string prefab;
    std::vector<OverrideDef> overrides;
    std::vector<ComponentDef> components;
    std::vector<ObjectDef> children;
};

/// A whole file: a scene holds any number of root objects, a prefab exactly one.
struct FileDef {
    std::string file;
    bool isPrefab = false;
    std::vector<ObjectDef> objects;
};

/// The largest file the loader reads, and how deep objects and values may nest.
constexpr std::size_t kMaxFileBytes = 16u << 20;
constexpr int kMaxDepth = 100;

/// Reads scene (or prefab) text into `out`. False with `outError` set when the text is not a valid file.
bool parseFile(std::string_view text, std::string file, bool isPrefab, FileDef& out, DataError& outError);
/// Reads and parses a file from disk.
bool readFile(const std::string& path, bool isPrefab, FileDef& out, DataError& outError);

/// A short rendering of a JSON value for error messages.
std::string shortDump(const Json& value);

} // namespace qs::data
