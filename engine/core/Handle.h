#pragma once
// Generational handles: an object that other code may refer to after it is gone is reached through an index
// and a generation. Index zero is null; a removed object's slot gets a new generation, so old handles read as
// empty instead of dangling.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace qs {

class Object;

struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    bool isNull() const { return index == 0; }
    bool operator==(const Handle&) const = default;
};

/// The process-wide table of live objects. Never reset, so handles from an earlier run of the runtime (a test
/// that built its own) read as empty too.
namespace objects {
Handle add(Object* obj);
void remove(Handle h);
Object* get(Handle h);
std::size_t liveCount();
} // namespace objects

/// A weak reference to an object: reads as empty once the object is removed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* obj);
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : handle_(other.handle()) {}

    /// The object, or nullptr once it is removed.
    T* get() const { return static_cast<T*>(objects::get(handle_)); }
    /// True while the object exists.
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* p = get();
        assert(p && "dereferenced an empty Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    Handle handle() const { return handle_; }
    void reset() { handle_ = {}; }
    bool operator==(const Ref& o) const { return handle_ == o.handle_; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    /// A reference from an untyped object, empty if it is not a T.
    static Ref fromObject(Object* obj) { return Ref(dynamic_cast<T*>(obj)); }

private:
    Handle handle_{};
};

} // namespace qs

template <>
struct std::hash<qs::Handle> {
    std::size_t operator()(const qs::Handle& h) const noexcept {
        const std::uint64_t key = (static_cast<std::uint64_t>(h.generation) << 32) ^ h.index;
        // A 32-bit size (the web build) folds the generation in rather than shifting it out of range.
        if constexpr (sizeof(std::size_t) < sizeof(key))
            return static_cast<std::size_t>(key ^ (key >> 32));
        else
            return static_cast<std::size_t>(key);
    }
};
