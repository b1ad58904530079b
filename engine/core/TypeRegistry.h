#pragma once
// The registry of component and record types. Each type lists its fields (name, type, default) and its public
// operations by name in a static `describe(TypeBuilder<T>&)` next to the type; the registry serves the data
// loader, copies of templates, delayed calls by name, button bindings and the scenario runner.
//
// [SECTION] references and errors   [SECTION] field codecs   [SECTION] type info   [SECTION] builder

#include "core/Handle.h"
#include "core/Math.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace qs {

using Json = nlohmann::json;
class Component;
class Object;
class TypeInfo;

// [SECTION] references and errors ------------------------------------------------------------------------

/// Turns references into ids when a scene is written out.
class RefWriter {
public:
    virtual ~RefWriter() = default;
    virtual Json write(const Object* target) = 0;
};

/// Turns ids back into objects when a scene is read; nullptr with `outExpected` set when the id is unknown.
class RefReader {
public:
    virtual ~RefReader() = default;
    virtual Object* read(const Json& id, std::string& outExpected) = 0;
};

/// Original object → its copy, for the references inside a copied hierarchy.
using RefMap = std::unordered_map<Handle, Object*>;

/// Where a value did not fit: a JSON pointer below the field and what was expected there.
struct ReadError {
    std::string path;
    std::string expected;
};

/// The readable name of a C++ type: its class name without namespaces.
std::string typeNameOf(const std::type_info& type);

// [SECTION] field codecs -----------------------------------------------------------------------------------

template <class V, class Enable = void>
struct FieldCodec;

template <class T>
class TypeBuilder;
/// Types with a `static void describe(TypeBuilder<T>&)` list their fields and operations.
template <class T>
concept Describable = requires(TypeBuilder<T>& b) {
    T::describe(b);
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_same_v<V, bool>>> {
    static std::string name() { return "bool"; }
    static Json toJson(const V& v, RefWriter*) { return v; }
    static bool fromJson(V& v, const Json& j, RefReader*, ReadError& e) {
        if (!j.is_boolean()) return e.expected = "a boolean", false;
        v = j.get<bool>();
        return true;
    }
    static void remap(V&, const RefMap&) {}
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
    static std::string name() { return "int"; }
    static Json toJson(const V& v, RefWriter*) { return v; }
    static bool fromJson(V& v, const Json& j, RefReader*, ReadError& e) {
        if (!j.is_number_integer()) return e.expected = "an integer", false;
        v = j.get<V>();
        return true;
    }
    static void remap(V&, const RefMap&) {}
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_floating_point_v<V>>> {
    static std::string name() { return "float"; }
    static Json toJson(const V& v, RefWriter*) { return v; }
    static bool fromJson(V& v, const Json& j, RefReader*, ReadError& e) {
        if (!j.is_number()) return e.expected = "a number", false;
        v = j.get<V>();
        return true;
    }
    static void remap(V&, const RefMap&) {}
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_enum_v<V>>> {
    static std::string name() { return "enum"; }
    static Json toJson(const V& v, RefWriter*) { return static_cast<int>(v); }
    static bool fromJson(V& v, const Json& j, RefReader*, ReadError& e) {
        if (!j.is_number_integer()) return e.expected = "an integer", false;
        v = static_cast<V>(j.get<int>());
        return true;
    }
    static void remap(V&, const RefMap&) {}
};

template <>
struct FieldCodec<std::string> {
    static std::string name() { return "string"; }
    static Json toJson(const std::string& v, RefWriter*) { return v; }
    static bool fromJson(std::string& v, const Json& j, RefReader*, ReadError& e) {
        if (!j.is_string()) return e.expected = "a string", false;
        v = j.get<std::string>();
        return true;
    }
    static void remap(std::string&, const RefMap&) {}
};

template <>
struct FieldCodec<Vec3> {
    static std::string name() { return "vector3"; }
    static Json toJson(const Vec3& v, RefWriter*) { return Json::array({v.x, v.y, v.z}); }
    static bool fromJson(Vec3& v, const Json& j, RefReader*, ReadError& e) {
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
            return e.expected = "an array of three numbers", false;
        v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
        return true;
    }
    static void remap(Vec3&, const RefMap&) {}
};

/// Rotations are written as Euler degrees.
template <>
struct FieldCodec<Quat> {
    static std::string name() { return "rotation"; }
    static Json toJson(const Quat& q, RefWriter*) {
        return FieldCodec<Vec3>::toJson(q.eulerAngles(), nullptr);
    }
    static bool fromJson(Quat& q, const Json& j, RefReader*, ReadError& e) {
        Vec3 d;
        if (!FieldCodec<Vec3>::fromJson(d, j, nullptr, e)) return e.expected = "three Euler angles", false;
        q = Quat::euler(d);
        return true;
    }
    static void remap(Quat&, const RefMap&) {}
};

template <class U>
struct FieldCodec<Ref<U>> {
    static std::string name() { return "reference to " + typeNameOf(typeid(U)); }
    static Json toJson(const Ref<U>& r, RefWriter* w) { return w && r ? w->write(r.get()) : Json(nullptr); }
    static bool fromJson(Ref<U>& r, const Json& j, RefReader* reader, ReadError& e) {
        if (j.is_null()) return r.reset(), true;
        if (!reader) return e.expected = "no reference here", false;
        Object* obj = reader->read(j, e.expected);
        if (!obj) return false;
        r = Ref<U>::fromObject(obj);
        if (!r) return e.expected = "a reference to " + typeNameOf(typeid(U)), false;
        return true;
    }
    static void remap(Ref<U>& r, const RefMap& map) {
        auto it = map.find(r.handle());
        if (it != map.end()) r = Ref<U>::fromObject(it->second);
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static std::string name() { return "array of " + FieldCodec<V>::name(); }
    static Json toJson(const std::vector<V>& v, RefWriter* w) {
        Json out = Json::array();
        for (const V& item : v)
            out.push_back(FieldCodec<V>::toJson(item, w));
        return out;
    }
    static bool fromJson(std::vector<V>& v, const Json& j, RefReader* r, ReadError& e) {
        if (!j.is_array()) return e.expected = "an array", false;
        std::vector<V> items(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!FieldCodec<V>::fromJson(items[i], j[i], r, e)) {
                e.path = "/" + std::to_string(i) + e.path;
                return false;
            }
        }
        v = std::move(items);
        return true;
    }
    static void remap(std::vector<V>& v, const RefMap& map) {
        for (V& item : v)
            FieldCodec<V>::remap(item, map);
    }
};

/// A field of a registered type, read and written through type-erased pointers to the exact type.
class FieldInfo {
public:
    FieldInfo(std::string name, std::string typeName)
        : name_(std::move(name)), typeName_(std::move(typeName)) {}
    virtual ~FieldInfo() = default;
    const std::string& name() const { return name_; }
    const std::string& typeName() const { return typeName_; }
    const Json& defaultValue() const { return default_; }

    virtual void copy(void* dst, const void* src) const = 0;
    virtual void remap(void* self, const RefMap& map) const = 0;
    virtual Json toJson(const void* self, RefWriter* w) const = 0;
    /// Sets the field from JSON; on failure leaves it unchanged and fills `outError`.
    virtual bool fromJson(void* self, const Json& j, RefReader* r, ReadError& outError) const = 0;

protected:
    friend class TypeRegistry;
    std::string name_;
    std::string typeName_;
    Json default_;
};

template <class T, class V>
class MemberField final : public FieldInfo {
public:
    MemberField(std::string name, V T::*member)
        : FieldInfo(std::move(name), FieldCodec<V>::name()), member_(member) {}
    void copy(void* dst, const void* src) const override {
        static_cast<T*>(dst)->*member_ = static_cast<const T*>(src)->*member_;
    }
    void remap(void* self, const RefMap& map) const override {
        FieldCodec<V>::remap(static_cast<T*>(self)->*member_, map);
    }
    Json toJson(const void* self, RefWriter* w) const override {
        return FieldCodec<V>::toJson(static_cast<const T*>(self)->*member_, w);
    }
    bool fromJson(void* self, const Json& j, RefReader* r, ReadError& e) const override {
        return FieldCodec<V>::fromJson(static_cast<T*>(self)->*member_, j, r, e);
    }

private:
    V T::*member_;
};

// [SECTION] type info ------------------------------------------------------------------------------------

/// A public operation callable by name with one optional argument (a delayed call, a button binding, a
/// scenario's `call`). Returns false with `outError` set when the argument does not fit.
using Operation = std::function<bool(void* self, const Json& arg, std::string& outError)>;

class TypeInfo {
public:
    const std::string& name() const { return name_; }
    std::type_index type() const { return type_; }
    bool isComponent() const { return isComponent_; }
    /// A new component of this type, or nullptr for types that cannot be created by name.
    Component* create() const { return create_ ? create_() : nullptr; }
    bool hasUpdate() const { return hasUpdate_; }
    bool hasLateUpdate() const { return hasLateUpdate_; }

    /// This type's own fields then those of its registered bases, each with the pointer it works on.
    void forEachField(void* self, const std::function<void(const FieldInfo&, void*)>& fn) const;
    /// The field of that name (searching the bases too), with the pointer to pass to it.
    const FieldInfo* findField(std::string_view name, void* self, void*& outSelf) const;
    std::vector<std::string> fieldNames() const;
    /// Calls a registered operation; false with `outError` set if it is unknown or its argument does not fit.
    bool call(void* self, std::string_view operation, const Json& arg, std::string& outError) const;
    bool hasOperation(std::string_view operation) const;

    /// A component's pointer as its exact type, for the field and operation calls above.
    void* self(Component* c) const { return toSelf_(c); }
    /// Copies every registered field value of `src` into `dst` (both of this exact type).
    void copyFields(void* dst, const void* src) const;
    /// Points references inside a copied hierarchy at the copies.
    void remapFields(void* self, const RefMap& map) const;

private:
    template <class T>
    friend class TypeBuilder;
    friend class TypeRegistry;
    explicit TypeInfo(std::type_index t) : type_(t) {}

    std::string name_;
    std::type_index type_;
    bool isComponent_ = false;
    bool hasUpdate_ = false;
    bool hasLateUpdate_ = false;
    std::function<Component*()> create_;
    std::function<void*(Component*)> toSelf_;
    std::vector<std::unique_ptr<FieldInfo>> fields_;
    std::unordered_map<std::string, Operation> operations_;
    const TypeInfo* base_ = nullptr;
    void* (*toBase_)(void*) = nullptr;
};

class TypeRegistry {
public:
    static TypeRegistry& global();

    /// The info of T, registering it (with its `describe`) on first use.
    template <class T>
    TypeInfo& of();
    /// Registers T so that it can be found by name before any code uses it. Returns its info.
    template <class T>
    TypeInfo& add() {
        return of<T>();
    }
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    std::vector<std::string> names() const;

private:
    TypeInfo* lookup(std::type_index t);
    TypeInfo& insert(std::type_index t, std::string name);
    std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> byType_;
    std::unordered_map<std::string, TypeInfo*> byName_;
};

// [SECTION] builder ----------------------------------------------------------------------------------------

namespace detail {
template <class A>
bool argFromJson(const Json& j, A& out, std::string& err) {
    using D = std::decay_t<A>;
    ReadError e;
    if (FieldCodec<D>::fromJson(out, j, nullptr, e)) return true;
    err = "argument must be " + e.expected;
    return false;
}
} // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// A field stored in scenes and copied with templates. Members of base classes can be named too.
    template <class V, class Owner>
    TypeBuilder& field(std::string name, V Owner::*member) {
        V T::*m = member;
        info_.fields_.push_back(std::make_unique<MemberField<T, V>>(std::move(name), m));
        return *this;
    }

    /// A public operation callable by name: no argument, or one bool, int, float or string.
    template <class Owner>
    TypeBuilder& operation(std::string name, void (Owner::*fn)()) {
        void (T::*m)() = fn;
        info_.operations_[std::move(name)] = [m](void* self, const Json&, std::string&) {
            (static_cast<T*>(self)->*m)();
            return true;
        };
        return *this;
    }
    template <class Owner, class A>
    TypeBuilder& operation(std::string name, void (Owner::*fn)(A)) {
        void (T::*m)(A) = fn;
        info_.operations_[std::move(name)] = [m](void* self, const Json& arg, std::string& err) {
            std::decay_t<A> value{};
            if (!detail::argFromJson(arg, value, err)) return false;
            (static_cast<T*>(self)->*m)(value);
            return true;
        };
        return *this;
    }

    /// Takes the fields and operations of a registered base class.
    template <class Base>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<Base, T>);
        info_.base_ = &TypeRegistry::global().of<Base>();
        info_.toBase_ = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
        return *this;
    }

private:
    TypeInfo& info_;
};

} // namespace qs

namespace qs {

/// Plain records with a `describe` (the per-level tables, the catalogue's entries...) are JSON objects with
/// their fields by name.
template <class V>
struct FieldCodec<V, std::enable_if_t<Describable<V>>> {
    static std::string name() { return TypeRegistry::global().of<V>().name(); }
    static Json toJson(const V& v, RefWriter* w) {
        Json out = Json::object();
        TypeRegistry::global().of<V>().forEachField(
            const_cast<V*>(&v), [&](const FieldInfo& f, void* self) { out[f.name()] = f.toJson(self, w); });
        return out;
    }
    static bool fromJson(V& v, const Json& j, RefReader* r, ReadError& e) {
        if (!j.is_object()) return e.expected = "an object", false;
        const TypeInfo& info = TypeRegistry::global().of<V>();
        V copy = v;
        for (auto it = j.begin(); it != j.end(); ++it) {
            void* self = nullptr;
            const FieldInfo* f = info.findField(it.key(), &copy, self);
            if (!f) {
                e.path = "/" + it.key();
                e.expected = "a field of " + info.name();
                return false;
            }
            if (!f->fromJson(self, it.value(), r, e)) {
                e.path = "/" + it.key() + e.path;
                return false;
            }
        }
        v = std::move(copy);
        return true;
    }
    static void remap(V& v, const RefMap& map) { TypeRegistry::global().of<V>().remapFields(&v, map); }
};

template <class T>
concept HasUpdate = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
template <class T>
concept HasLateUpdate = !std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;

template <class T>
TypeInfo& TypeRegistry::of() {
    if (TypeInfo* found = lookup(typeid(T))) return *found;
    TypeInfo& info = insert(typeid(T), typeNameOf(typeid(T)));
    if constexpr (std::is_base_of_v<Component, T>) {
        info.isComponent_ = true;
        info.toSelf_ = [](Component* c) -> void* { return static_cast<T*>(c); };
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.create_ = []() -> Component* { return new T(); };
        info.hasUpdate_ = HasUpdate<T>;
        info.hasLateUpdate_ = HasLateUpdate<T>;
    }
    if constexpr (Describable<T>) {
        TypeBuilder<T> builder(info);
        T::describe(builder);
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            // Defaults are the values of a freshly made object.
            auto fresh = std::make_unique<T>();
            for (auto& f : info.fields_)
                f->default_ = f->toJson(fresh.get(), nullptr);
        }
    }
    return info;
}

} // namespace qs
