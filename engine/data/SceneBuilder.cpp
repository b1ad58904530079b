// The scene builder, in three steps:
//   expand  — definition records of the file and of every prefab it uses become one tree of plain nodes
//             (prefab instances copied in, their overrides applied), each field value tagged with the file
//             and the id scope it was written in;
//   check   — component types, field names, references (resolved to target indices) and values (decoded
//             into scratch components of the same type, with references left out);
//   build   — objects made inside a runtime batch, then their fields set; any failure abandons the batch.
// The first two make a plan, which the third reads without changing it: a plan is built again and again (a
// mission scene for every mission, a prefab for every copy), and expanding and checking are half a build.
//
// [SECTION] nodes   [SECTION] expand   [SECTION] check   [SECTION] build   [SECTION] entry points

#include "data/SceneBuilder.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Transform.h"
#include "data/BuildInternal.h"

#include <map>
#include <memory>
#include <unordered_map>

namespace qs::data {

namespace {

// Counts everything one check expands, including prefabs expanded only to check references
// against, so prefabs nested in prefabs cannot multiply without bound.
constexpr std::size_t kMaxObjects = 100000;

// [SECTION] nodes ----------------------------------------------------------------------------------------

struct Node;

/// The ids of one file instance: a scene, or one copy of a prefab inside it.
struct Scope {
    // id → (node, component index or -1 for the object itself)
    std::unordered_map<std::string, std::pair<Node*, int>> ids;
};

// Where a value was written (`file`, `pointer`) points into the definition records, which outlive a build:
// a build of thousands of objects copies none of those long strings.
struct FieldNode {
    // Unique within its component: `setField` replaces an entry of the same name instead of adding
    // a second one.
    std::string name;
    const Json* raw = nullptr;
    // The ids this value may refer to are those of the file that wrote it, so an override's value
    // looks up ids of the overriding file and not of the prefab.
    Scope* scope = nullptr;
    const std::string* file = nullptr;
    const std::string* pointer = nullptr;
    Json resolved;      // references replaced by {"$target": index}
    bool plain = false; // holds no reference: set from `raw` itself, `resolved` stays empty
};

// Fields are kept as unread JSON here, since overrides may still replace them while the tree is
// being expanded.
struct CompNode {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<FieldNode> fields;
    std::size_t slot = 0; // where a build keeps the component it made
};

// Scopes, targets and parents hold plain pointers or owning pointers to nodes, so a node must stay
// at its address once it is made; that is why children are held by `unique_ptr`. The defaults
// below stand where neither a prefab nor the object's own definition writes a value.
struct Node {
    std::string name = "GameObject";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{};
    Vec3 rotation{};
    Vec3 scale{1, 1, 1};
    std::vector<CompNode> comps;
    std::vector<std::unique_ptr<Node>> children;
    std::size_t slot = 0; // where a build keeps the object it made
};

// Both markers are negative so that `comp >= 0` means a real index into `Node::comps`. `compIndex`
// also returns `kObject` to say that nothing was found.
constexpr int kObject = -1;
constexpr int kTransform = -2;

/// What a reference in a field points at, once the objects exist.
struct Target {
    // Null for a template target; `Make::read` tells the two kinds apart by this pointer.
    Node* node = nullptr;     // a node of this build
    std::string templateName; // or a prefab template, reached by `path` from its root
    std::string path;
    int comp = kObject;
};

} // namespace

// Fields in the plan point into the definition records and into `scopes`, so a plan may be built
// only while the definitions it came from are alive. For prefabs these live until
// `Prefabs::clear`, which the stored library address and generation make visible to `isCurrent`.
struct BuildPlan {
    std::vector<std::unique_ptr<Node>> roots;
    std::vector<std::unique_ptr<Scope>> scopes;
    std::map<std::string, std::unique_ptr<Node>> sidePrefabs; // only to check references against
    std::vector<Target> targets;
    // Totals for the trees in `roots` only; a build sizes its slot arrays by them.
    std::size_t objects = 0, components = 0;
    const Prefabs* prefabs = nullptr;
    std::uint64_t generation = 0;
};

namespace {

/// Reports the first failure of a step into the caller's error.
class Step {
public:
    explicit Step(DataError& err) : err_(err) {}

    // Keeps the first failure, since later ones may only follow from it. The result is always
    // false, so a caller can report and leave with one `return fail(...)`. A null `found` leaves
    // that part of the error empty.
    bool fail(const std::string& file, const std::string& pointer, std::string expected, const Json* found) {
        if (!failed_) err_ = {file, pointer, std::move(expected), found ? shortDump(*found) : std::string()};
        failed_ = true;
        return false;
    }

protected:
    DataError& err_;
    bool failed_ = false;
};

// Keeps error messages short: 14 names give the first 12 followed by `, ...`.
std::string joinNames(const std::vector<std::string>& names, std::size_t limit = 12) {
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < limit; ++i)
        out += (i ? ", " : "") + names[i];
    if (names.size() > limit) out += ", ...";
    return out;
}

// Walks down one name at a time and takes the first child that matches, so later siblings of the
// same name cannot be reached. An empty path gives `node` itself. `outPathSoFar` collects the
// names that did match: for `hull/gun`, where `hull` has no `gun`, the result is null and the
// collected path is `hull`, which error messages then show.
Node* childByPath(Node* node, std::string_view path, std::string& outPathSoFar) {
    while (node && !path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        Node* next = nullptr;
        for (auto& c : node->children)
            if (c->name == part) {
                next = c.get();
                break;
            }
        node = next;
        // `substr(0, npos)` above took the whole rest when there was no slash, so nothing is left
        // and the loop ends.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (node) outPathSoFar += (outPathSoFar.empty() ? "" : "/") + std::string(part);
    }
    return node;
}

int compIndex(const Node& node, std::string_view typeName, int nth = 0) {
    // `nth` is lowered only on a name match, because `&&` skips the second half otherwise. With
    // components Gun, Light, Gun and `nth` 1, the first Gun lowers it to 0, Light leaves it alone,
    // and the second Gun returns index 2.
    for (std::size_t i = 0; i < node.comps.size(); ++i)
        if (node.comps[i].type->name() == typeName && nth-- == 0) return static_cast<int>(i);
    return kObject;
}

/// Expands and checks definition records into a plan.
class Check final : public Step {
public:
    Check(Prefabs& prefabs, DataError& err)
        : Step(err), prefabs_(prefabs), plan_(std::make_shared<BuildPlan>()) {
        // Stamps the plan with the library state it is checked against, before any definition is
        // read.
        plan_->prefabs = &prefabs;
        plan_->generation = prefabs.generation();
    }

    // [SECTION] expand -----------------------------------------------------------------------------------

    std::unique_ptr<Node> expand(const ObjectDef& def, const FileDef& file, Scope& scope) {
        if (++objectCount_ > kMaxObjects) {
            fail(file.file, def.pointer,
                 "at most " + std::to_string(kMaxObjects) + " objects with all prefabs", nullptr);
            return nullptr;
        }
        std::unique_ptr<Node> node;
        // The prefab's tree comes first and the object's own settings go on top of it, so the
        // optional values below replace only what this definition writes.
        if (!def.prefab.empty()) {
            node = expandPrefab(def.prefab, file.file, def.pointer + "/prefab");
            if (!node) return nullptr;
        } else {
            node = std::make_unique<Node>();
        }
        if (def.name) node->name = *def.name;
        if (def.tag) node->tag = *def.tag;
        if (def.layer) node->layer = *def.layer;
        if (def.active) node->active = *def.active;
        if (def.position) node->position = *def.position;
        if (def.rotation) node->rotation = *def.rotation;
        if (def.scale) node->scale = *def.scale;
        // The id goes into the scope of the file being expanded. Ids inside the prefab went into a
        // scope of their own, so the two cannot clash.
        if (!def.id.empty() && !addId(scope, def.id, node.get(), kObject, file.file, def.pointer))
            return nullptr;
        // Overrides run before this object's own components and children are added, so their paths
        // and component indices count only what the prefab brought along.
        for (const OverrideDef& o : def.overrides)
            if (!applyOverride(*node, o, file.file, scope)) return nullptr;
        for (const ComponentDef& c : def.components)
            if (!addComponent(*node, c, file.file, scope)) return nullptr;
        // These children follow those of the prefab, so a path lookup finds the prefab's child
        // first when two share a name.
        for (const ObjectDef& child : def.children) {
            auto made = expand(child, file, scope);
            if (!made) return nullptr;
            node->children.push_back(std::move(made));
        }
        return node;
    }

    std::unique_ptr<Node> expandPrefab(const std::string& name, const std::string& file,
                                       const std::string& ptr) {
        Json found = name;
        // `prefabStack_` lists the prefabs being expanded right now. If `a` contains `b` and `b`
        // contains `a`, the stack is a, b when `a` comes up again, and the message reads `a -> b
        // -> a`. Using one prefab twice side by side is fine, since its name is popped after each
        // copy.
        for (const std::string& open : prefabStack_) {
            if (open == name) {
                std::string chain;
                for (const std::string& p : prefabStack_)
                    chain += p + " -> ";
                fail(file, ptr, "a prefab that does not contain itself (" + chain + name + ")", &found);
                return nullptr;
            }
        }
        // `find` tests the name as well, but its error would point at a file made from the bad
        // name; this one points at the place where the name is written.
        if (!Prefabs::validName(name)) {
            fail(file, ptr, "a prefab name (letters, digits, space, '_', '-', '.'; no folders)", &found);
            return nullptr;
        }
        DataError prefabError;
        const FileDef* prefab = prefabs_.find(name, prefabError);
        if (!prefab) {
            // A missing prefab is reported where it is named, while a prefab that exists but is
            // faulty is reported at the spot inside its own file. The text must stay equal to the
            // one `Prefabs::find` uses for a missing file, or the first case turns into the
            // second.
            if (prefabError.pointer.empty() && prefabError.expected == "a readable file")
                fail(file, ptr, "the name of a prefab in " + prefabs_.folder(), &found);
            else if (!failed_)
                err_ = prefabError, failed_ = true;
            return nullptr;
        }
        // Every copy gets its own scope, so two copies of one prefab can hold the same ids and
        // each resolves references within itself.
        Scope& inner = newScope();
        prefabStack_.push_back(name);
        // The first object of the file is the prefab's root; `front` relies on the definition
        // holding at least one.
        auto node = expand(prefab->objects.front(), *prefab, inner);
        prefabStack_.pop_back();
        return node;
    }

    bool addId(Scope& scope, const std::string& id, Node* node, int comp, const std::string& file,
               const std::string& pointer) {
        // `emplace` leaves the earlier entry alone when the id is taken, and the failed insert is
        // what reveals the duplicate.
        if (!scope.ids.emplace(id, std::make_pair(node, comp)).second) {
            Json found = id;
            return fail(file, pointer + "/id", "an id not used before in this file", &found);
        }
        return true;
    }

    bool addComponent(Node& node, const ComponentDef& def, const std::string& file, Scope& scope) {
        const TypeInfo* type = TypeRegistry::global().find(def.type);
        auto refuse = [&](std::string expected) {
            const Json found = def.type;
            return fail(file, def.pointer + "/type", std::move(expected), &found);
        };
        // Objects come with a transform of their own, which position, rotation and scale are
        // written to, so a second one is turned away here.
        if (def.type == "Transform")
            return refuse("a component type other than Transform (use the object's \"transform\")");
        if (!type) return refuse("a registered component type");
        if (!type->isComponent()) return refuse("a component type (" + def.type + " is a record)");
        // Has to follow the tests above: `probe` calls `create` on the type, so the type must be
        // known and be a component. The scratch component made here is used again by `checkTree`.
        if (!probe(type)) return refuse("a component type that can be made by name");
        CompNode comp;
        comp.type = type;
        comp.enabled = def.enabled;
        node.comps.push_back(std::move(comp));
        // The id is stored as node and index, not as a pointer to the `CompNode`, because `comps`
        // is a vector and may move its elements as more are added.
        int index = static_cast<int>(node.comps.size()) - 1;
        for (const FieldDef& f : def.fields)
            if (!setField(node.comps.back(), f, file, scope)) return false;
        if (!def.id.empty() && !addId(scope, def.id, &node, index, file, def.pointer)) return false;
        return true;
    }

    bool setField(CompNode& comp, const FieldDef& f, const std::string& file, Scope& scope) {
        void* self = nullptr;
        // Looked up without an object, since only the existence of the name matters here; the
        // value itself is decoded in `checkTree`.
        if (!comp.type->findField(f.name, nullptr, self)) {
            Json found = f.name;
            return fail(file, f.pointer,
                        "a field of " + comp.type->name() + " (" + joinNames(comp.type->fieldNames()) + ")",
                        &found);
        }
        // Stores addresses of the definition's value, file name and pointer, so the arguments must
        // be parts of a record that outlives the plan and not temporaries.
        FieldNode field{f.name, &f.value, &scope, &file, &f.pointer, {}};
        // The latest writer wins, and it replaces the whole value along with its scope and origin.
        // Nothing is merged: an override of an array field has to give the complete array.
        for (FieldNode& existing : comp.fields) {
            if (existing.name == f.name) {
                existing = std::move(field);
                return true;
            }
        }
        comp.fields.push_back(std::move(field));
        return true;
    }

    bool applyOverride(Node& root, const OverrideDef& o, const std::string& file, Scope& scope) {
        std::string reached;
        Node* node = childByPath(&root, o.object, reached);
        if (!node) {
            Json found = o.object;
            return fail(file, o.pointer + "/object",
                        "a path of child names inside the prefab (found none below '" + reached + "')",
                        &found);
        }
        if (o.active) node->active = *o.active;
        // An override without a component ends here, having changed at most the active flag.
        if (o.component.empty()) return true;
        // `o.index` picks among components of the same type: 0 is the first of that type, not the
        // first on the object.
        int index = compIndex(*node, o.component, o.index);
        if (index == kObject) {
            Json found = o.component;
            std::vector<std::string> names;
            for (auto& c : node->comps)
                names.push_back(c.type->name());
            return fail(file, o.pointer + "/component",
                        "a component of '" + node->name + "' (" + joinNames(names) + ")" +
                            (o.index ? " with index " + std::to_string(o.index) : ""),
                        &found);
        }
        // Passes the scope and file of the overriding definition, so references and errors in
        // these values belong to that file.
        for (const FieldDef& f : o.fields)
            if (!setField(node->comps[index], f, file, scope)) return false;
        return true;
    }

    /// A scratch component of this type for checking values; nullptr if the type cannot be made.
    Component* probe(const TypeInfo* type) {
        // One component per type serves the whole check, whatever number of objects use it. A null
        // result is kept too, so a type that cannot be made is tried only once.
        auto it = scratch_.find(type);
        if (it != scratch_.end()) return it->second.get();
        std::unique_ptr<Component> made(type->create());
        Component* raw = made.get();
        scratch_.emplace(type, std::move(made));
        return raw;
    }

    // [SECTION] check
    // ----------------------------------------------------------------------------------------

    bool checkTree(Node& node) {
        // Runs after all expanding is done, so every id of the file is already in its scope and a
        // reference may point forward to an object written later. Overridden values are gone by
        // now and are not checked.
        for (CompNode& comp : node.comps) {
            Component* scratch = probe(comp.type);
            for (FieldNode& f : comp.fields) {
                const std::string type = fieldType(*comp.type, f.name);
                // A value without references is checked and set as written: most values of a scene are
                // numbers, vectors and names, and copying each of them twice is much of a build.
                f.plain = holdsNoReferences(type);
                // `walk` fills two copies: `f.resolved` stays in the plan for `Make::setFields`,
                // while `nulled` serves the decoding below and is then dropped.
                Json nulled;
                if (!f.plain && !walk(*f.raw, type, *f.scope, *f.file, *f.pointer, f.resolved, nulled, 0))
                    return false;
                void* self = nullptr;
                const FieldInfo* info = comp.type->findField(f.name, comp.type->self(scratch), self);
                ReadError e;
                // The scratch component is overwritten again and again, as only success or failure
                // counts. There is no reader for references because no objects exist yet, so those
                // must be null in the value given here.
                if (!info->fromJson(self, f.plain ? *f.raw : nulled, nullptr, e)) {
                    const Json* at = f.raw;
                    try {
                        // The error's path is relative to the field's value, and the value is
                        // looked up in the raw JSON so that the message shows what was written and
                        // not the nulled copy. `at` throws when the path leads to something
                        // absent, such as a missing key, and the error then carries no found
                        // value.
                        at = &f.raw->at(Json::json_pointer(e.path));
                    } catch (const Json::exception&) {
                        at = nullptr;
                    }
                    return fail(*f.file, *f.pointer + e.path, e.expected, at);
                }
            }
        }
        for (auto& child : node.children)
            if (!checkTree(*child)) return false;
        return true;
    }

    // `walk` and `holdsNoReferences` are steered by this text: `reference to X`, `array of X`,
    // `event`, or the name of a record. An unknown field gives an empty string.
    static std::string fieldType(const TypeInfo& type, const std::string& name) {
        void* self = nullptr;
        const FieldInfo* f = type.findField(name, nullptr, self);
        return f ? f->typeName() : std::string();
    }

    /// Whether every value of the type is copied as it is by `walk` (no reference, event or record in it).
    static bool holdsNoReferences(std::string_view typeName) {
        constexpr std::string_view kRef = "reference to ", kArray = "array of ";
        if (typeName.starts_with(kRef) || typeName == "event") return false;
        // Array prefixes are peeled off one by one, so `array of array of reference to X` is still
        // seen to hold references.
        if (typeName.starts_with(kArray)) return holdsNoReferences(typeName.substr(kArray.size()));
        const TypeInfo* record = TypeRegistry::global().find(typeName);
        // A record counts as holding references even if none of its fields does; that costs a copy
        // in `walk` but cannot let a reference through unresolved.
        return !record || record->isComponent();
    }

    // Copies `in` twice: with references resolved to target indices, and with references nulled (for the
    // value check, which runs without objects).
    bool walk(const Json& in, const std::string& typeName, Scope& scope, const std::string& file,
              const std::string& ptr, Json& outResolved, Json& outNulled, int depth) {
        static const std::string kRef = "reference to ";
        static const std::string kArray = "array of ";
        if (depth > kMaxDepth) return fail(file, ptr, "values nested less deeply", nullptr);
        if (typeName.rfind(kRef, 0) == 0) {
            // Set before the null test, so both a null and a filled reference reach the value
            // check as null.
            outNulled = nullptr;
            if (in.is_null()) return outResolved = nullptr, true;
            Target t;
            if (!resolveRef(in, scope, typeName.substr(kRef.size()), file, ptr, t)) return false;
            plan_->targets.push_back(std::move(t));
            // The index is taken after the push, so the first reference of a plan becomes
            // `{"$target": 0}`. As a `size_t` it is stored as an unsigned number, which
            // `Make::read` insists on.
            outResolved = Json{{"$target", plan_->targets.size() - 1}};
            return true;
        }
        // A value that is not an array skips this branch and is copied unchanged at the end, so
        // the value check reports the wrong type. Events and records below do the same.
        if (typeName.rfind(kArray, 0) == 0 && in.is_array()) {
            outResolved = Json::array();
            outNulled = Json::array();
            std::string item = typeName.substr(kArray.size());
            // Both copies keep the length and order of the input, so error paths from the value
            // check still fit the raw JSON. For references to `a` and null, the resolved copy is
            // `[{"$target": 0}, null]` and the other is `[null, null]`.
            for (std::size_t i = 0; i < in.size(); ++i) {
                Json r, n;
                if (!walk(in[i], item, scope, file, ptr + "/" + std::to_string(i), r, n, depth + 1))
                    return false;
                outResolved.push_back(std::move(r));
                outNulled.push_back(std::move(n));
            }
            return true;
        }
        if (typeName == "event" && in.is_array())
            return walkEvent(in, scope, file, ptr, outResolved, outNulled, depth);
        const TypeInfo* record = TypeRegistry::global().find(typeName);
        if (record && !record->isComponent() && in.is_object()) {
            outResolved = Json::object();
            outNulled = Json::object();
            for (auto it = in.begin(); it != in.end(); ++it) {
                void* self = nullptr;
                const FieldInfo* f = record->findField(it.key(), nullptr, self);
                if (!f) { // the value check reports it
                    outResolved[it.key()] = it.value();
                    outNulled[it.key()] = it.value();
                    continue;
                }
                Json r, n;
                if (!walk(it.value(), f->typeName(), scope, file, ptr + "/" + it.key(), r, n, depth + 1))
                    return false;
                outResolved[it.key()] = std::move(r);
                outNulled[it.key()] = std::move(n);
            }
            return true;
        }
        outResolved = in;
        outNulled = in;
        return true;
    }

    // An event's bound listeners: [{"target": ref, "operation": name, "argument": value}]. A target written
    // as an object's id calls the first of its components that has the operation.
    bool walkEvent(const Json& in, Scope& scope, const std::string& file, const std::string& ptr,
                   Json& outResolved, Json& outNulled, int depth) {
        outResolved = Json::array();
        outNulled = Json::array();
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Json& item = in[i];
            // Both copies start as the full item, so everything except `target` is passed on as
            // written.
            Json resolved = item, nulled = item;
            std::string iptr = ptr + "/" + std::to_string(i);
            if (item.is_object()) {
                auto target = item.find("target");
                // Unlike a reference in an ordinary field, a listener's target may not be null.
                if (target == item.end() || target->is_null())
                    return fail(file, iptr + "/target", "a reference to the object to call", nullptr);
                Json t = *target;
                auto op = item.find("operation");
                // Only a reference by id that names no component is completed here. Other forms go
                // on to `resolveRef` untouched, which accepts or refuses them.
                if (op != item.end() && op->is_string() && t.is_object() && !t.contains("component") &&
                    t.contains("ref") && t["ref"].is_string()) {
                    auto found = scope.ids.find(t["ref"].get<std::string>());
                    Node* node = found != scope.ids.end() && found->second.second == kObject
                                     ? found->second.first
                                     : nullptr;
                    std::string reached;
                    if (node && t.contains("path") && t["path"].is_string())
                        node = childByPath(node, t["path"].get<std::string>(), reached);
                    if (node) { // otherwise the reference check below says what is wrong
                        int index = kObject;
                        // Stops at the first component that has the operation. With Light, Door,
                        // Door and an operation only Door has, the index becomes 1.
                        for (std::size_t c = 0; c < node->comps.size() && index == kObject; ++c)
                            if (node->comps[c].type->hasOperation(op->get<std::string>()))
                                index = static_cast<int>(c);
                        if (index == kObject)
                            return fail(file, iptr + "/operation",
                                        "an operation of one of the components of '" + node->name + "'",
                                        &*op);
                        // `resolveRef` turns this name back into an index by taking the first
                        // component of that type. It lands on the same one, because operations
                        // belong to the type and an earlier component of that type would have
                        // matched already.
                        t["component"] = node->comps[index].type->name();
                    }
                }
                Json rt, nt;
                if (!walk(t, "reference to Component", scope, file, iptr + "/target", rt, nt, depth + 1))
                    return false;
                resolved["target"] = std::move(rt);
                nulled["target"] = std::move(nt);
            }
            outResolved.push_back(std::move(resolved));
            outNulled.push_back(std::move(nulled));
        }
        return true;
    }

    bool resolveRef(const Json& j, Scope& scope, const std::string& wanted, const std::string& file,
                    const std::string& ptr, Target& out) {
        const char* shape = "a reference: {\"ref\": id} or {\"prefab\": name}, with optional \"path\" and "
                            "\"component\"";
        if (!j.is_object()) return fail(file, ptr, shape, &j);
        // Unknown keys are refused, so a misspelt `componnent` is reported instead of being
        // ignored.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "ref" && it.key() != "prefab" && it.key() != "path" && it.key() != "component")
                return fail(file, ptr + "/" + it.key(), "one of the keys ref, prefab, path, component",
                            nullptr);
        auto ref = j.find("ref");
        auto prefab = j.find("prefab");
        auto path = j.find("path");
        auto component = j.find("component");
        // Exactly one of the two must be there: the comparison is equal both when neither is given
        // and when both are.
        if ((ref == j.end()) == (prefab == j.end())) return fail(file, ptr, shape, &j);
        for (auto it : {ref, prefab, path, component})
            if (it != j.end() && !it->is_string()) return fail(file, ptr + "/" + it.key(), "a string", &*it);

        Node* node = nullptr;
        int comp = kObject;
        if (ref != j.end()) {
            // Looks in the scope of the file that wrote the value, so ids inside a nested prefab
            // cannot be reached from outside; a `path` from the prefab's object can reach them.
            auto found = scope.ids.find(ref->get<std::string>());
            if (found == scope.ids.end())
                return fail(file, ptr + "/ref", "the id of an object or component in this file", &*ref);
            node = found->second.first;
            comp = found->second.second;
            out.node = node;
        } else {
            std::string name = prefab->get<std::string>();
            // Checked against a separate copy of the prefab's structure. `out.node` stays null,
            // because those nodes are never built and have no slot.
            node = sidePrefab(name, file, ptr + "/prefab");
            if (!node) return false;
            out.templateName = name;
        }
        // An id that names a component is already the final target, so there is nothing left for a
        // path or a component name to choose.
        if (comp != kObject && (path != j.end() || component != j.end()))
            return fail(file, ptr, "\"path\" and \"component\" only after an object's id", &j);
        if (comp != kObject && (wanted == "GameObject" || wanted == "Transform"))
            return fail(file, ptr + "/ref", "the id of an object (this id names a component)", &*ref);
        if (path != j.end()) {
            std::string reached;
            node = childByPath(node, path->get<std::string>(), reached);
            if (!node)
                return fail(file, ptr + "/path", "a path of child names (found none below '" + reached + "')",
                            &*path);
            // Takes the names that were matched, not the text as written, so a trailing slash is
            // gone: `hull/` becomes `hull`. For a template this is the path searched at build
            // time; for a reference by id the target node itself moves instead.
            out.path = reached;
            if (out.node) out.node = node;
        }
        if (comp == kObject) {
            // Without an explicit component the type of the field decides: a field of type Gun
            // given an object's id takes that object's first Gun, and a GameObject field keeps
            // `kObject` and gets the object itself.
            std::string type = component != j.end() ? component->get<std::string>() : wanted;
            if (type == "Transform") {
                comp = kTransform;
            } else if (type != "GameObject") {
                // Compares exact type names, so a component of a derived type does not match the
                // name of its base.
                comp = compIndex(*node, type);
                if (comp == kObject) {
                    if (component != j.end())
                        return fail(file, ptr + "/component", "a component of '" + node->name + "'",
                                    &*component);
                    return fail(file, ptr,
                                "a reference to an object with a " + wanted +
                                    " component (or name the component with \"component\")",
                                &j);
                }
            }
        }
        out.comp = comp;
        return true;
    }

    // The structure of a prefab named by a reference, to check paths and components against; the template
    // itself is made when the objects are.
    Node* sidePrefab(const std::string& name, const std::string& file, const std::string& ptr) {
        // One copy per name serves all references of the plan. References are resolved after
        // expansion, when `prefabStack_` is empty again, so a prefab may refer to its own template
        // without counting as containing itself. Field values in the copy are not checked here;
        // that happens when the template's own plan is made.
        auto& side = plan_->sidePrefabs;
        auto it = side.find(name);
        if (it != side.end()) return it->second.get();
        auto node = expandPrefab(name, file, ptr);
        if (!node) return nullptr;
        Node* raw = node.get();
        side.emplace(name, std::move(node));
        return raw;
    }

    /// Checks `roots` and, when all fits, gives them to the plan with the places a build keeps what it makes.
    std::shared_ptr<BuildPlan> finish(std::vector<std::unique_ptr<Node>> roots) {
        // All trees are checked before any slot is given out. The plan is moved to the caller at
        // the end, so this object cannot be used for another check afterwards.
        for (auto& root : roots)
            if (!checkTree(*root)) return nullptr;
        for (auto& root : roots)
            number(*root);
        plan_->roots = std::move(roots);
        return std::move(plan_);
    }

    Scope& newScope() {
        // Held by pointer because fields and callers keep the address of a scope while more scopes
        // are added.
        plan_->scopes.push_back(std::make_unique<Scope>());
        return *plan_->scopes.back();
    }

private:
    void number(Node& node) {
        // Numbers a node before its children and carries on across roots. A root with two
        // components and one child with one component gives objects 0 and 1, and components 0, 1
        // and then 2.
        node.slot = plan_->objects++;
        for (CompNode& comp : node.comps)
            comp.slot = plan_->components++;
        for (auto& child : node.children)
            number(*child);
    }

    Prefabs& prefabs_;
    std::shared_ptr<BuildPlan> plan_;
    std::size_t objectCount_ = 0;
    std::vector<std::string> prefabStack_;
    std::map<const TypeInfo*, std::unique_ptr<Component>> scratch_;
};

/// Makes the objects of a plan inside a runtime batch, then sets their fields.
class Make final : public Step, public RefReader {
public:
    // The slot arrays start out full of nulls and belong to this build alone. The plan is only
    // read, so a nested build can use the same plan at the same time, and it must outlive this
    // object.
    Make(Runtime& runtime, Prefabs& prefabs, const BuildPlan& plan, DataError& err)
        : Step(err), rt_(runtime), prefabs_(prefabs), plan_(plan), objects_(plan.objects),
          components_(plan.components) {}

    // [SECTION] build
    // ----------------------------------------------------------------------------------------

    void make(const Node& node, Transform* parent) {
        GameObject* obj = rt_.createObject(node.name, parent);
        objects_[node.slot] = obj;
        if (onRootMade_) {
            // Moved out before the call, so that it fires for the first object only and not for
            // the children made below. The member is then cleared, because a moved-from function
            // is not guaranteed to be empty.
            auto fn = std::move(onRootMade_);
            onRootMade_ = nullptr;
            fn(*obj);
        }
        obj->setTag(node.tag);
        obj->setLayer(node.layer);
        obj->transform().setLocalPosition(node.position);
        obj->transform().setLocalEulerAngles(node.rotation);
        obj->transform().setLocalScale(node.scale);
        if (!node.active) obj->setActive(false);
        // Components are added in the order of `comps`. `read` depends on this when it finds a
        // template's component by position.
        for (const CompNode& comp : node.comps) {
            Component* made = obj->addComponent(*comp.type, std::unique_ptr<Component>(comp.type->create()));
            components_[comp.slot] = made;
            if (!comp.enabled) made->setEnabled(false);
        }
        for (auto& child : node.children)
            make(*child, &obj->transform());
    }

    // Runs only after every object and component of the plan exists, so a field can refer to
    // something that comes later in the tree.
    bool setFields(const Node& node) {
        for (const CompNode& comp : node.comps) {
            for (const FieldNode& f : comp.fields) {
                void* self = nullptr;
                const FieldInfo* info =
                    comp.type->findField(f.name, comp.type->self(components_[comp.slot]), self);
                ReadError e;
                // Passes this object as the reader, so references inside the value arrive in
                // `read`. Failures are still possible after a clean check, for example when a
                // template cannot be built.
                if (!info->fromJson(self, f.plain ? *f.raw : f.resolved, this, e))
                    return fail(*f.file, *f.pointer + e.path, e.expected, nullptr);
            }
        }
        for (auto& child : node.children)
            if (!setFields(*child)) return false;
        return true;
    }

    Object* read(const Json& id, std::string& outExpected) override {
        // Accepts only the form `walk` writes, with an index inside the plan's target list.
        auto index = id.is_object() ? id.find("$target") : id.end();
        if (!id.is_object() || index == id.end() || !index->is_number_unsigned() ||
            index->get<std::size_t>() >= plan_.targets.size()) {
            outExpected = "a checked reference";
            return nullptr;
        }
        const Target& t = plan_.targets[index->get<std::size_t>()];
        GameObject* obj = nullptr;
        if (t.node) {
            obj = objects_[t.node->slot];
            // The target's index leads to its `CompNode`, whose slot gives the component made in
            // this build; the plan itself holds no live objects.
            if (t.comp >= 0) return components_[t.node->comps[t.comp].slot];
        } else {
            DataError e;
            // May build another prefab in the middle of this build. A template that is itself
            // under construction is already recorded and comes back as it is, with its objects
            // made but perhaps not all fields set.
            GameObject* root = prefabs_.templateFor(rt_, t.templateName, e);
            if (!root) {
                outExpected = "a usable prefab (" + e.message() + ")";
                return nullptr;
            }
            Transform* at = t.path.empty() ? &root->transform() : root->transform().find(t.path);
            obj = at ? &at->gameObject() : nullptr;
            if (obj && t.comp >= 0) {
                // Index 0 in the checked node is thus entry 1 of the live object. If the template
                // has fewer components than expected, the reference fails instead of reading past
                // the end.
                std::size_t slot = static_cast<std::size_t>(t.comp) + 1; // the transform comes first
                if (slot < obj->components().size()) return obj->components()[slot].get();
                obj = nullptr;
            }
        }
        if (!obj) {
            outExpected = "an object that exists";
            return nullptr;
        }
        if (t.comp == kTransform) return &obj->transform();
        return obj;
    }

    /// Makes the plan's roots under `parent`; all or nothing.
    bool run(Transform* parent, std::vector<GameObject*>* outRoots) {
        rt_.beginBatch();
        // All roots are made before any field is set, so roots may refer to one another in either
        // direction.
        for (auto& root : plan_.roots)
            make(*root, parent);
        bool ok = true;
        // `ok &&` skips the remaining roots after the first failure, since the batch is abandoned
        // anyway.
        for (auto& root : plan_.roots)
            ok = ok && setFields(*root);
        if (!ok) {
            rt_.abandonBatch();
            return false;
        }
        // Roots are appended only on success and without clearing the list, so a failed build
        // leaves the caller's list as it was.
        if (outRoots)
            for (auto& root : plan_.roots)
                outRoots->push_back(objects_[root->slot]);
        rt_.endBatch();
        return true;
    }

    // Must be called before `run`. An empty function is allowed and simply means that nobody is
    // told.
    void setOnRootMade(std::function<void(GameObject&)> fn) { onRootMade_ = std::move(fn); }

private:
    Runtime& rt_;
    Prefabs& prefabs_;
    const BuildPlan& plan_;
    std::vector<GameObject*> objects_;
    std::vector<Component*> components_;
    std::function<void(GameObject&)> onRootMade_;
};

} // namespace

// [SECTION] entry points -------------------------------------------------------------------------------

std::shared_ptr<const BuildPlan> checkFile(const FileDef& file, DataError& outError, Prefabs& prefabs) {
    Check check(prefabs, outError);
    // All objects of the file share this one scope, so ids must be unique across its roots and any
    // root can refer to another. The finished plan points into `file`, which the caller has to
    // keep alive and unmoved for as long as the plan is used.
    Scope& scope = check.newScope();
    std::vector<std::unique_ptr<Node>> roots;
    for (const ObjectDef& def : file.objects) {
        auto node = check.expand(def, file, scope);
        if (!node) return nullptr;
        roots.push_back(std::move(node));
    }
    return check.finish(std::move(roots));
}

bool isCurrent(const BuildPlan& plan, const Prefabs& prefabs) {
    // Reads only the two stamps, so it can be asked about a plan whose prefab definitions are
    // already gone. Such a plan must not be built.
    return plan.prefabs == &prefabs && plan.generation == prefabs.generation();
}

// Does not test whether the plan is current; a caller that keeps plans asks `isCurrent` first.
bool buildPlan(Runtime& runtime, const BuildPlan& plan, Transform* parent, DataError& outError,
               std::vector<GameObject*>* outRoots, Prefabs& prefabs) {
    return Make(runtime, prefabs, plan, outError).run(parent, outRoots);
}

bool buildFile(Runtime& runtime, const FileDef& file, Transform* parent, DataError& outError,
               std::vector<GameObject*>* outRoots, Prefabs& prefabs) {
    // The plan lives just for this call, so `file` need only last until it returns. On failure,
    // `outError` was filled by whichever step stopped.
    auto plan = checkFile(file, outError, prefabs);
    return plan && buildPlan(runtime, *plan, parent, outError, outRoots, prefabs);
}

bool loadSceneFile(Runtime& runtime, const std::string& path, DataError& outError, Prefabs& prefabs) {
    // Kept local because the plan made from it is gone before this function returns. The `false`
    // passed to the reader marks a scene, where `Prefabs::find` passes true.
    FileDef file;
    if (!readFile(path, false, file, outError) ||
        !buildFile(runtime, file, nullptr, outError, nullptr, prefabs)) {
        log::error("scene file: " + outError.message());
        return false;
    }
    return true;
}

bool loadSceneText(Runtime& runtime, std::string_view text, const std::string& file, DataError& outError,
                   Prefabs& prefabs) {
    FileDef def;
    // `file` names the text in error messages; nothing is read from it here. Both steps write to
    // the same error, and `||` stops at the first that fails.
    if (!parseFile(text, file, false, def, outError) ||
        !buildFile(runtime, def, nullptr, outError, nullptr, prefabs)) {
        log::error("scene file: " + outError.message());
        return false;
    }
    return true;
}

namespace detail {

std::shared_ptr<const BuildPlan> checkPrefab(Prefabs& prefabs, std::string_view name, DataError& outError) {
    Check check(prefabs, outError);
    // No file names this prefab, so a readable label and an empty pointer stand in for the place
    // of the reference. Going through `expandPrefab` also puts the name on the stack, so a prefab
    // that contains itself is caught.
    auto node = check.expandPrefab(std::string(name), "prefab '" + std::string(name) + "'", "");
    if (!node) return nullptr;
    std::vector<std::unique_ptr<Node>> roots;
    roots.push_back(std::move(node));
    return check.finish(std::move(roots));
}

GameObject* buildPrefab(Runtime& runtime, Prefabs& prefabs, std::string_view name, Transform* parent,
                        const std::function<void(GameObject&)>& onRootMade, DataError& outError) {
    // Held for the build: fields read while it runs may build other prefabs, or this one again.
    std::shared_ptr<const BuildPlan> plan = prefabs.plan(name, outError);
    if (!plan) return nullptr;
    Make make(runtime, prefabs, *plan, outError);
    // Set before `run`, which makes the root and calls it at once.
    make.setOnRootMade(onRootMade);
    std::vector<GameObject*> made;
    if (!make.run(parent, &made)) return nullptr;
    // `checkPrefab` gives the plan exactly one root, so after a successful run the list has its
    // one entry.
    return made.front();
}

} // namespace detail

} // namespace qs::data
