/*
 * Writes live objects as scene JSON in three passes over one Writer. collect() notes every object
 * to be written, object() builds the JSON and remembers where each object and component landed,
 * and run() finally adds ids at those places. The writer goes along to the fields' toJson as their
 * RefWriter, and write() hands out an id the first time a reference needs one, so objects nobody
 * refers to carry none.
 */
#include "data/SceneWriter.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Transform.h"

#include <cmath>
#include <map>
#include <set>

namespace qs::data {

namespace {

using Json = nlohmann::json;

Json vec(Vec3 v) {
    return Json::array({v.x, v.y, v.z});
}

// Euler angles come back from a quaternion with rounding noise (89.99999); four decimals keep files readable.
float tidyAngle(float degrees) {
    // 89.99999 becomes 90. Rounding can also lift an angle to a full turn, so 359.99997 becomes
    // 360 and is then written as 0.
    float r = std::round(degrees * 10000.0f) / 10000.0f;
    return r >= 360.0f ? r - 360.0f : r;
}

class Writer final : public RefWriter {
public:
    explicit Writer(const Prefabs& prefabs) : prefabs_(prefabs) {}

    Json run(const std::vector<GameObject*>& roots) {
        // All roots are collected before any is written, because a field may refer to an object
        // that comes later.
        for (GameObject* root : roots)
            collect(*root);
        Json objects = Json::array();
        for (std::size_t i = 0; i < roots.size(); ++i)
            objects.push_back(object(*roots[i], "/objects/" + std::to_string(i)));
        Json out = {{"format", 1}, {"objects", std::move(objects)}};
        // Ids are added last, since a reference can point to an object that was already written.
        // Adding a key moves no array element, so the stored pointers still fit.
        for (auto& [obj, id] : objectIds_)
            out[Json::json_pointer(pointers_.at(obj))]["id"] = id;
        for (auto& [comp, id] : componentIds_)
            out[Json::json_pointer(compPointers_.at(comp))]["id"] = id;
        return out;
    }

    // The target must be null, a GameObject or a Component. Inside the written set the shortest
    // form wins: the first Light of "Lamp" is {"ref":"Lamp","component":"Light"}, while a second
    // one needs an id of its own, {"ref":"Lamp.Light"}.
    Json write(const Object* target) override {
        if (!target) return nullptr;
        const auto* obj = dynamic_cast<const GameObject*>(target);
        const auto* comp = dynamic_cast<const Component*>(target);
        const GameObject* owner = obj ? obj : &comp->gameObject();
        if (inSet_.count(owner)) {
            if (obj) return {{"ref", objectId(*owner)}};
            // A Transform is written under "transform" and not among the components, so it has no
            // stored pointer to put an id at.
            if (dynamic_cast<const Transform*>(comp))
                return {{"ref", objectId(*owner)}, {"component", "Transform"}};
            if (firstOfType(*comp))
                return {{"ref", objectId(*owner)}, {"component", comp->typeInfo().name()}};
            return {{"ref", componentId(*comp)}};
        }
        if (Json ref = templateRef(*owner, comp); !ref.is_null()) return ref;
        if (!warned_) {
            log::warning("scene dump: a reference to '" + owner->name() +
                         "', which is outside the written objects, is written as null");
            warned_ = true;
        }
        return nullptr;
    }

private:
    void collect(const GameObject& obj) {
        inSet_.insert(&obj);
        for (Transform* child : obj.transform().children())
            collect(child->gameObject());
    }

    // Leaves out tag, layer and active when they hold "Untagged", 0 and true; the name and
    // transform are written regardless.
    Json object(const GameObject& obj, const std::string& ptr) {
        pointers_[&obj] = ptr;
        Json out = {{"name", obj.name()}};
        if (obj.tag() != "Untagged") out["tag"] = obj.tag();
        if (obj.layer() != 0) out["layer"] = obj.layer();
        if (!obj.activeSelf()) out["active"] = false;
        const Transform& t = obj.transform();
        Vec3 e = t.localEulerAngles();
        out["transform"] = {{"position", vec(t.localPosition())},
                            {"rotation", vec({tidyAngle(e.x), tidyAngle(e.y), tidyAngle(e.z)})},
                            {"scale", vec(t.localScale())}};
        Json comps = Json::array();
        for (const auto& c : obj.components()) {
            if (c.get() == &t) continue;
            const TypeInfo& type = c->typeInfo();
            // Counts the written components, not the loop's position, because the Transform is
            // skipped: in Transform, Camera, Light the Light gets index 1.
            compPointers_[c.get()] = ptr + "/components/" + std::to_string(comps.size());
            Json fields = Json::object();
            type.forEachField(type.self(c.get()), [&](const FieldInfo& f, void* self) {
                fields[f.name()] = f.toJson(self, this);
            });
            Json comp = {{"type", type.name()}, {"fields", std::move(fields)}};
            if (!c->enabled()) comp["enabled"] = false;
            comps.push_back(std::move(comp));
        }
        if (!comps.empty()) out["components"] = std::move(comps);
        Json children = Json::array();
        for (Transform* child : t.children())
            children.push_back(
                object(child->gameObject(), ptr + "/children/" + std::to_string(children.size())));
        if (!children.empty()) out["children"] = std::move(children);
        return out;
    }

    // Compares the exact type, so a component of a derived type does not count as the first.
    bool firstOfType(const Component& comp) const {
        for (const auto& c : comp.gameObject().components())
            if (&c->typeInfo() == &comp.typeInfo()) return c.get() == &comp;
        return false;
    }

    // The insert both tests and reserves a name: three objects called "Lamp" get "Lamp", "Lamp#2"
    // and "Lamp#3". Object and component ids share one set, so they cannot clash.
    std::string unique(std::string base) {
        if (base.empty()) base = "object";
        std::string id = base;
        for (int n = 2; !usedIds_.insert(id).second; ++n)
            id = base + "#" + std::to_string(n);
        return id;
    }

    std::string objectId(const GameObject& obj) {
        auto it = objectIds_.find(&obj);
        if (it != objectIds_.end()) return it->second;
        return objectIds_[&obj] = unique(obj.name());
    }

    std::string componentId(const Component& comp) {
        auto it = componentIds_.find(&comp);
        if (it != componentIds_.end()) return it->second;
        return componentIds_[&comp] = unique(comp.gameObject().name() + "." + comp.typeInfo().name());
    }

    // Climbs from the owner to the nearest template and collects the names below it. A "Barrel"
    // under "Gun" in the template "Rifle" gives prefab "Rifle" with path "Gun/Barrel"; the
    // template's own root gets no path. Null means that no ancestor is a template.
    Json templateRef(const GameObject& owner, const Component* comp) const {
        std::string path;
        for (const Transform* t = &owner.transform(); t; t = t->parent()) {
            std::string name = prefabs_.templateName(t->gameObject());
            if (!name.empty()) {
                Json ref = {{"prefab", name}};
                if (!path.empty()) ref["path"] = path;
                if (comp) ref["component"] = comp->typeInfo().name();
                return ref;
            }
            path = path.empty() ? t->gameObject().name() : t->gameObject().name() + "/" + path;
        }
        return nullptr;
    }

    const Prefabs& prefabs_;
    std::set<const GameObject*> inSet_;
    std::map<const GameObject*, std::string> pointers_;
    std::map<const Component*, std::string> compPointers_;
    std::map<const GameObject*, std::string> objectIds_;
    std::map<const Component*, std::string> componentIds_;
    std::set<std::string> usedIds_;
    bool warned_ = false;
};

} // namespace

// A fresh Writer for each dump, so that ids and the single warning start anew.
Json dumpObjects(const std::vector<GameObject*>& roots, const Prefabs& prefabs) {
    return Writer(prefabs).run(roots);
}

Json dumpScene(const Runtime& runtime, const Prefabs& prefabs) {
    std::vector<GameObject*> roots;
    GameObject* templates = prefabs.templatesRoot(runtime);
    for (GameObject* root : runtime.rootObjects())
        if (root != templates && !root->isBeingDestroyed()) roots.push_back(root);
    return dumpObjects(roots, prefabs);
}

} // namespace qs::data
