#pragma once
// The registry of named static fields: the values game classes hand from one scene to the next (the level
// picked, a mission's outcome, server addresses) read and written by name, as JSON, by the scenario runner
// and tools. Each module adds its own statics next to its types:
//
//     qs::StaticFields::global().add("GameOver.Score", &GameOver::Score);
//     qs::StaticFields::global().add("LevelSelection.CurrentLevel", getter, setter);   // through an instance

#include "core/TypeRegistry.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class StaticFields {
public:
    static StaticFields& global();

    /// Reads the value as JSON; false (with `outError`) when it cannot be read now.
    using Getter = std::function<bool(Json& out, std::string& outError)>;
    /// Writes the value from JSON; false (with `outError`) for a value of the wrong kind.
    using Setter = std::function<bool(const Json& value, std::string& outError)>;

    /// A static variable of a type the field codecs know (bool, numbers, strings, vectors, records...).
    template <class V>
    void add(std::string name, V* variable) {
        add(
            std::move(name),
            [variable](Json& out, std::string&) {
                out = FieldCodec<V>::toJson(*variable, nullptr);
                return true;
            },
            [variable](const Json& value, std::string& outError) {
                ReadError e;
                V copy = *variable;
                if (!FieldCodec<V>::fromJson(copy, value, nullptr, e)) {
                    outError = "expected " + e.expected + (e.path.empty() ? "" : " at " + e.path);
                    return false;
                }
                *variable = std::move(copy);
                return true;
            });
    }
    /// A value reached through code (a field of a static instance); a null setter makes it read-only.
    void add(std::string name, Getter get, Setter set = nullptr);

    bool has(std::string_view name) const { return fields_.find(name) != fields_.end(); }
    /// False with `outError` for an unknown name or a value that cannot be read.
    bool get(std::string_view name, Json& out, std::string& outError) const;
    bool set(std::string_view name, const Json& value, std::string& outError) const;
    std::vector<std::string> names() const;

private:
    struct Entry {
        Getter get;
        Setter set;
    };
    std::map<std::string, Entry, std::less<>> fields_;
};

} // namespace qs
