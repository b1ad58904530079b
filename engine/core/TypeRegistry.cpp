/*
 * Walks the type descriptions and keeps the table they live in. A search that fails in one
 * TypeInfo goes on to its base_, and the object pointer goes through toBase_ with it, because
 * fields and operations cast the void pointer back to the exact type that registered them.
 * TypeRegistry owns the infos in byType_, while byName_ only points at them.
 */
#include "core/TypeRegistry.h"

#include "core/Log.h"

#include <cxxabi.h>

#include <cstdlib>

namespace qs {

std::string typeNameOf(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    // __cxa_demangle allocates with malloc, so its buffer is freed here, after name has copied it;
    // free accepts the null of a failed call.
    std::free(demangled);
    // Drop the namespaces in front of the class name (but not those inside template arguments).
    std::size_t angle = name.find('<');
    // Searching back from the first '<' turns "qs::Ref<qs::Object>" into "Ref<qs::Object>".
    // Without a '<', angle is npos and the whole name is searched.
    std::size_t colons = name.rfind("::", angle);
    if (colons != std::string::npos) name = name.substr(colons + 2);
    return name;
}

void TypeInfo::forEachField(void* self, const std::function<void(const FieldInfo&, void*)>& fn) const {
    for (const auto& f : fields_)
        fn(*f, self);
    if (base_) base_->forEachField(toBase_(self), fn);
}

// Own fields come first, so they hide a base field of the same name. outSelf is left untouched
// when nothing is found.
const FieldInfo* TypeInfo::findField(std::string_view name, void* self, void*& outSelf) const {
    for (const auto& f : fields_) {
        if (f->name() == name) {
            outSelf = self;
            return f.get();
        }
    }
    return base_ ? base_->findField(name, self ? toBase_(self) : nullptr, outSelf) : nullptr;
}

std::vector<std::string> TypeInfo::fieldNames() const {
    std::vector<std::string> out;
    for (const auto& f : fields_)
        out.push_back(f->name());
    if (base_)
        for (auto& n : base_->fieldNames())
            out.push_back(n);
    return out;
}

bool TypeInfo::call(void* self, std::string_view operation, const Json& arg, std::string& outError) const {
    // self moves before t, while t is still the type whose toBase_ fits the pointer.
    for (const TypeInfo* t = this; t; self = t->base_ ? t->toBase_(self) : nullptr, t = t->base_) {
        auto it = t->operations_.find(std::string(operation));
        if (it != t->operations_.end()) return it->second(self, arg, outError);
    }
    outError = name_ + " has no operation '" + std::string(operation) + "'";
    return false;
}

bool TypeInfo::hasOperation(std::string_view operation) const {
    return operations_.count(std::string(operation)) || (base_ && base_->hasOperation(operation));
}

void TypeInfo::copyFields(void* dst, const void* src) const {
    for (const auto& f : fields_)
        f->copy(dst, src);
    if (base_) base_->copyFields(toBase_(dst), toBase_(const_cast<void*>(src)));
}

void TypeInfo::remapFields(void* self, const RefMap& map) const {
    for (const auto& f : fields_)
        f->remap(self, map);
    if (base_) base_->remapFields(toBase_(self), map);
}

TypeRegistry& TypeRegistry::global() {
    static TypeRegistry registry;
    return registry;
}

TypeInfo* TypeRegistry::lookup(std::type_index t) {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second.get();
}

// TypeRegistry::of calls this before `describe`, so a type that reaches itself there finds its
// entry. The unique_ptr keeps the info at one address when the map rehashes.
TypeInfo& TypeRegistry::insert(std::type_index t, std::string name) {
    auto info = std::unique_ptr<TypeInfo>(new TypeInfo(t));
    info->name_ = name;
    TypeInfo& ref = *info;
    byType_.emplace(t, std::move(info));
    // emplace never overwrites, so the second type can still be found by type_index.
    if (!byName_.emplace(name, &ref).second)
        log::warning("type registry: two types are named '" + name + "'; the first keeps the name");
    return ref;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second.get();
}

std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [name, info] : byName_)
        out.push_back(name);
    return out;
}

} // namespace qs
