/*
 * Turns JSON text into definition records and stops at the first thing that does not fit. readFile
 * loads the bytes and hands them to parseFile, which checks size, syntax, nesting and format
 * before a Parser walks the tree from object() down into components, overrides and children. Each
 * check gets a JSON value together with its JSON pointer, so that an error can name the exact
 * spot. A failed check fills the one shared DataError and returns false, which the callers pass
 * straight up; the output record is then left partly filled.
 */
#include "data/SceneDef.h"

#include "platform/Folders.h"

#include <fstream>
#include <initializer_list>
#include <utility>

namespace qs::data {

std::string shortDump(const Json& value) {
    std::string s = value.dump();
    // A dump of 61 bytes or more becomes its first 57 plus three dots, 60 in total; one of exactly
    // 60 stays whole.
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    return s;
}

namespace {

// In a JSON pointer '/' separates the steps and '~' starts an escape, so a key holding either must
// be escaped: "a/b~c" becomes "a~1b~0c". Working character by character keeps the '~' of a written
// escape from being escaped again.
std::string escapeKey(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// Walks the document without recursion so that a hostile nesting depth cannot exhaust the stack.
bool tooDeep(const Json& doc) {
    // The document itself has depth 0 and scalars count as a level too: {"a":[1]} reaches depth 2.
    // Depth 100 passes, 101 does not. A child object lies two levels below its parent, because the
    // "children" array counts as well.
    std::vector<std::pair<const Json*, int>> stack{{&doc, 0}};
    while (!stack.empty()) {
        // Copied out before pop_back, since a reference into the stack would dangle after it.
        auto [j, depth] = stack.back();
        stack.pop_back();
        if (depth > kMaxDepth) return true;
        if (j->is_structured())
            for (const Json& child : *j)
                stack.emplace_back(&child, depth + 1);
    }
    return false;
}

// Checks values and copies them into the records. A missing optional key counts as success and
// leaves the target as it was, so the defaults of the records stand. The DataError is held by
// reference and must outlive the parser.
class Parser {
public:
    Parser(std::string file, DataError& err) : file_(std::move(file)), err_(err) {}

    // Returns false in every case, so that a check can end with "return fail(...)". A null `found`
    // leaves the found text empty, as for a key that is missing.
    bool fail(const std::string& pointer, std::string expected, const Json* found) {
        err_ = {file_, pointer, std::move(expected), found ? shortDump(*found) : std::string()};
        return false;
    }

    // Every key of `j` must be one of `allowed`.
    bool onlyKeys(const Json& j, const std::string& ptr, std::initializer_list<const char*> allowed) {
        // `j` must be an object, since it.key() throws for other kinds; callers check that first.
        // Refusing unknown keys turns a typo into an error instead of a silently lost setting:
        // "postion" in a transform is answered with "one of the keys position, rotation, scale".
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* a : allowed)
                ok = ok || it.key() == a;
            if (!ok) {
                std::string list;
                for (const char* a : allowed)
                    list += std::string(list.empty() ? "" : ", ") + a;
                return fail(ptr + "/" + escapeKey(it.key()), "one of the keys " + list, nullptr);
            }
        }
        return true;
    }

    // Accepts an empty string; a caller that needs text, as object() does for "prefab", tests for
    // that afterwards.
    bool string(const Json& j, const std::string& ptr, std::string& out) {
        if (!j.is_string()) return fail(ptr, "a string", &j);
        out = j.get<std::string>();
        return true;
    }
    // Only an absent key is optional: one written as null is still there and fails as not being a
    // string.
    bool optString(const Json& parent, const char* key, const std::string& ptr,
                   std::optional<std::string>& out) {
        auto it = parent.find(key);
        if (it == parent.end()) return true;
        std::string s;
        if (!string(*it, ptr + "/" + key, s)) return false;
        out = std::move(s);
        return true;
    }
    // Leaves `out` unset for a missing key, so that "not written" stays distinct from false.
    bool optBool(const Json& parent, const char* key, const std::string& ptr, std::optional<bool>& out) {
        auto it = parent.find(key);
        if (it == parent.end()) return true;
        if (!it->is_boolean()) return fail(ptr + "/" + key, "a boolean", &*it);
        out = it->get<bool>();
        return true;
    }
    bool vec3(const Json& j, const std::string& ptr, std::optional<Vec3>& out) {
        // The size test has to come before j[0] to j[2], because indexing a const array past its
        // end is undefined. Whole numbers are fine: [1, 2.5, 3] passes.
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
            return fail(ptr, "an array of three numbers", &j);
        out = Vec3{j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
        return true;
    }
    // An empty `out` means that no id was given, which is why an id written as "" is refused.
    bool id(const Json& parent, const std::string& ptr, std::string& out) {
        auto it = parent.find("id");
        if (it == parent.end()) return true;
        if (!it->is_string() || it->get<std::string>().empty())
            return fail(ptr + "/id", "a non-empty string", &*it);
        out = it->get<std::string>();
        return true;
    }

    // Takes the values over without looking at their kind, each with its own pointer for later
    // errors. The order is that of nlohmann::json objects, sorted by key, not the order in the
    // file.
    bool fields(const Json& parent, const std::string& ptr, std::vector<FieldDef>& out) {
        auto it = parent.find("fields");
        if (it == parent.end()) return true;
        std::string fptr = ptr + "/fields";
        if (!it->is_object()) return fail(fptr, "an object of field values", &*it);
        for (auto f = it->begin(); f != it->end(); ++f)
            out.push_back({f.key(), f.value(), fptr + "/" + escapeKey(f.key())});
        return true;
    }

    bool component(const Json& j, const std::string& ptr, ComponentDef& out) {
        out.pointer = ptr;
        if (!j.is_object()) return fail(ptr, "a component object", &j);
        if (!onlyKeys(j, ptr, {"type", "id", "enabled", "fields"})) return false;
        auto type = j.find("type");
        if (type == j.end()) return fail(ptr + "/type", "the component's type name", nullptr);
        if (!string(*type, ptr + "/type", out.type)) return false;
        if (!id(j, ptr, out.id)) return false;
        std::optional<bool> enabled;
        if (!optBool(j, "enabled", ptr, enabled)) return false;
        // The record holds a plain bool here, so a missing flag is settled as enabled at once,
        // unlike the "active" flags, which stay optional.
        out.enabled = enabled.value_or(true);
        return fields(j, ptr, out.fields);
    }

    bool override(const Json& j, const std::string& ptr, OverrideDef& out) {
        out.pointer = ptr;
        if (!j.is_object()) return fail(ptr, "an override object", &j);
        if (!onlyKeys(j, ptr, {"object", "component", "index", "active", "fields"})) return false;
        if (auto it = j.find("object"); it != j.end() && !string(*it, ptr + "/object", out.object))
            return false;
        if (auto it = j.find("component"); it != j.end() && !string(*it, ptr + "/component", out.component))
            return false;
        if (auto it = j.find("index"); it != j.end()) {
            // The range is tested as long long before the value is narrowed to int, so that a huge
            // number cannot wrap into the range.
            if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 1000)
                return fail(ptr + "/index", "a component index from 0", &*it);
            out.index = it->get<int>();
        }
        if (!optBool(j, "active", ptr, out.active)) return false;
        if (!fields(j, ptr, out.fields)) return false;
        // These three checks leave two kinds of change, which may be combined: a component with
        // "fields", or "active". {"fields":{"a":1}} fails for lack of a component,
        // {"component":"Light"} for lack of fields, and {"object":"Door"} because it changes
        // nothing.
        if (!out.fields.empty() && out.component.empty())
            return fail(ptr + "/component", "the type of the component whose fields change", nullptr);
        if (!out.component.empty() && !j.contains("fields"))
            return fail(ptr + "/fields", "the field values to change", nullptr);
        if (out.component.empty() && !out.active)
            return fail(ptr, "\"fields\" with \"component\", or \"active\"", &j);
        return true;
    }

    // Calls itself for children with depth + 1, starting from 0 at a root. Pointers grow along the
    // way, such as "/objects/0/children/2". Settings that are not written stay unset in the record
    // instead of getting a default here.
    bool object(const Json& j, const std::string& ptr, ObjectDef& out, int depth) {
        out.pointer = ptr;
        if (depth > kMaxDepth)
            return fail(ptr, "objects nested at most " + std::to_string(kMaxDepth) + " deep", nullptr);
        if (!j.is_object()) return fail(ptr, "an object", &j);
        if (!onlyKeys(j, ptr,
                      {"id", "name", "tag", "layer", "active", "transform", "components", "children",
                       "prefab", "overrides"}))
            return false;
        if (!id(j, ptr, out.id)) return false;
        if (!optString(j, "name", ptr, out.name)) return false;
        if (!optString(j, "tag", ptr, out.tag)) return false;
        // operator[] on a const Json needs the key to exist; a set out.tag proves that it does.
        if (out.tag && out.tag->empty()) return fail(ptr + "/tag", "a non-empty tag", &j["tag"]);
        if (auto it = j.find("layer"); it != j.end()) {
            if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 31)
                return fail(ptr + "/layer", "a layer number from 0 to 31", &*it);
            out.layer = it->get<int>();
        }
        if (!optBool(j, "active", ptr, out.active)) return false;
        if (auto it = j.find("transform"); it != j.end()) {
            std::string tptr = ptr + "/transform";
            if (!it->is_object()) return fail(tptr, "an object with position, rotation and scale", &*it);
            if (!onlyKeys(*it, tptr, {"position", "rotation", "scale"})) return false;
            if (auto p = it->find("position"); p != it->end() && !vec3(*p, tptr + "/position", out.position))
                return false;
            if (auto r = it->find("rotation"); r != it->end() && !vec3(*r, tptr + "/rotation", out.rotation))
                return false;
            if (auto s = it->find("scale"); s != it->end() && !vec3(*s, tptr + "/scale", out.scale))
                return false;
        }
        // Must be read before "overrides", whose check looks at out.prefab to tell whether this is
        // an instance.
        if (auto it = j.find("prefab"); it != j.end()) {
            if (!string(*it, ptr + "/prefab", out.prefab)) return false;
            if (out.prefab.empty()) return fail(ptr + "/prefab", "a prefab name", &*it);
        }
        if (auto it = j.find("overrides"); it != j.end()) {
            if (out.prefab.empty())
                return fail(ptr + "/overrides", "overrides only on a prefab instance", nullptr);
            if (!it->is_array()) return fail(ptr + "/overrides", "an array of overrides", &*it);
            for (std::size_t i = 0; i < it->size(); ++i) {
                out.overrides.emplace_back();
                if (!override((*it)[i], ptr + "/overrides/" + std::to_string(i), out.overrides.back()))
                    return false;
            }
        }
        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array()) return fail(ptr + "/components", "an array of components", &*it);
            for (std::size_t i = 0; i < it->size(); ++i) {
                out.components.emplace_back();
                if (!component((*it)[i], ptr + "/components/" + std::to_string(i), out.components.back()))
                    return false;
            }
        }
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) return fail(ptr + "/children", "an array of objects", &*it);
            for (std::size_t i = 0; i < it->size(); ++i) {
                // The record is added first and filled in place. The reference from back() stays
                // valid during the recursion because the nested call only grows vectors inside
                // that record.
                out.children.emplace_back();
                if (!object((*it)[i], ptr + "/children/" + std::to_string(i), out.children.back(), depth + 1))
                    return false;
            }
        }
        return true;
    }

private:
    std::string file_;
    DataError& err_;
};

// Cuts the library's bracketed prefix, skipping the two characters "] "; a message without that
// prefix is returned unchanged.
std::string parseMessage(const std::exception& e) {
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 5: ..." → "parse error at line 1, ..."
    if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
        what = what.substr(close + 2);
    return what;
}

} // namespace

bool parseFile(std::string_view text, std::string file, bool isPrefab, FileDef& out, DataError& outError) {
    // Clears whatever an earlier call left in `out`, since the checks below append to its lists.
    out = {};
    out.file = file;
    out.isPrefab = isPrefab;
    Parser p(file, outError);
    // Tested before parsing, so that the limit also bounds the memory the parsed document takes.
    // Exactly 16 MiB still passes.
    if (text.size() > kMaxFileBytes) return p.fail("", "a file of at most 16 MiB", nullptr);
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::exception& e) {
        return p.fail("", "valid JSON (" + parseMessage(e) + ")", nullptr);
    }
    // Has to come before object() and before any dump of the document, as both recurse with the
    // nesting.
    if (tooDeep(doc))
        return p.fail("", "values nested at most " + std::to_string(kMaxDepth) + " deep", nullptr);
    if (!doc.is_object())
        return p.fail("", isPrefab ? "an object with \"object\"" : "an object with \"objects\"", &doc);
    // A missing "format" is taken as 1; any other value, the string "1" included, is refused.
    if (auto v = doc.find("format"); v != doc.end() && *v != 1) return p.fail("/format", "format 1", &*v);
    if (isPrefab) {
        if (!p.onlyKeys(doc, "", {"format", "object"})) return false;
        auto it = doc.find("object");
        if (it == doc.end()) return p.fail("/object", "the prefab's root object", nullptr);
        out.objects.emplace_back();
        return p.object(*it, "/object", out.objects.back(), 0);
    }
    if (!p.onlyKeys(doc, "", {"format", "objects"})) return false;
    auto it = doc.find("objects");
    if (it == doc.end()) return p.fail("/objects", "an array of the scene's root objects", nullptr);
    if (!it->is_array()) return p.fail("/objects", "an array of objects", &*it);
    for (std::size_t i = 0; i < it->size(); ++i) {
        out.objects.emplace_back();
        if (!p.object((*it)[i], "/objects/" + std::to_string(i), out.objects.back(), 0)) return false;
    }
    return true;
}

bool readFile(const std::string& path, bool isPrefab, FileDef& out, DataError& outError) {
    std::error_code ec;
    // Opened at the end so that tellg gives the size, and in binary so that this size equals the
    // number of bytes read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        outError = {path, "", "a readable file", ""};
        return false;
    }
    std::streamoff size = in.tellg();
    // tellg reports failure as -1, so the sign is tested before the cast to an unsigned size.
    if (size < 0 || static_cast<std::size_t>(size) > kMaxFileBytes) {
        outError = {path, "", "a file of at most 16 MiB", ""};
        return false;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    // Back to the start, as opening left the position at the end. A read that comes up short sets
    // the fail state and is reported below; an empty file reads fine and then fails as invalid
    // JSON.
    in.seekg(0);
    in.read(text.data(), size);
    if (!in) {
        outError = {path, "", "a readable file", ""};
        return false;
    }
    return parseFile(text, path, isPrefab, out, outError);
}

} // namespace qs::data
