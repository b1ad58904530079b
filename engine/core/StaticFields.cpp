/*
 * Keeps a map from field name to getter and setter, shared through one process-wide instance, and
 * passes JSON to or from the stored function, whose result and error text go back to the caller
 * unchanged.
 */
#include "core/StaticFields.h"

namespace qs {

StaticFields& StaticFields::global() {
    static StaticFields fields;
    return fields;
}

void StaticFields::add(std::string name, Getter get, Setter set) {
    // Adding a name again silently replaces its earlier getter and setter.
    fields_[std::move(name)] = Entry{std::move(get), std::move(set)};
}

bool StaticFields::get(std::string_view name, Json& out, std::string& outError) const {
    auto it = fields_.find(name);
    if (it == fields_.end()) {
        outError = "no static field '" + std::string(name) + "'";
        return false;
    }
    return it->second.get(out, outError);
}

bool StaticFields::set(std::string_view name, const Json& value, std::string& outError) const {
    auto it = fields_.find(name);
    if (it == fields_.end()) {
        outError = "no static field '" + std::string(name) + "'";
        return false;
    }
    // Calling an empty std::function throws, so a null setter is caught first.
    if (!it->second.set) {
        outError = "the static field '" + std::string(name) + "' is read-only";
        return false;
    }
    return it->second.set(value, outError);
}

std::vector<std::string> StaticFields::names() const {
    std::vector<std::string> out;
    for (const auto& [name, entry] : fields_)
        out.push_back(name);
    return out;
}

} // namespace qs
