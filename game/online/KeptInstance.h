#pragma once
// For holders that do not survive their scene yet must stay readable and writable through their static
// `Instance` for the whole run (the configuration answer often arrives after the first screen has moved on).
// When the holder in use is removed, a detached copy with its field values takes its place: a behaviour with
// no scene object that never gets a lifecycle call, of which only the fields are used. A holder created later
// replaces the copy. The last copy is left to the process's end on purpose (deleting it during static
// destruction could outlive the table of handles).

#include "core/Handle.h"
#include "core/TypeRegistry.h"

namespace online {

template <class T>
class KeptInstance {
public:
    /// A holder was created: the copy left by an earlier one goes.
    static void drop() {
        delete kept_;
        kept_ = nullptr;
    }
    /// `holder`, the one in use, is being removed: `instance` now points at a copy of its values.
    static void keep(T& holder, qs::Ref<T>& instance) {
        if (instance.get() != &holder) return;
        auto* copy = new T();
        qs::TypeRegistry::global().of<T>().copyFields(copy, &holder);
        drop();
        kept_ = copy;
        instance = copy;
    }

private:
    static inline T* kept_ = nullptr;
};

} // namespace online
