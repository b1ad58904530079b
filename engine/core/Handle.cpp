/*
 * Resolves handles through a table of slots that are reused by way of a free list. Adding fills a
 * slot, removing empties it and raises its generation, and a lookup returns the object only while
 * the generations match.
 */
#include "core/Handle.h"

#include <vector>

namespace qs::objects {

namespace {
struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};
struct Table {
    std::vector<Slot> slots{Slot{}}; // slot 0 stands for null
    std::vector<std::uint32_t> freeList;
    std::size_t live = 0;
};
Table& table() {
    static Table t;
    return t;
}
} // namespace

Handle add(Object* obj) {
    Table& t = table();
    std::uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].object = obj;
    ++t.live;
    return {index, t.slots[index].generation};
}

void remove(Handle h) {
    Table& t = table();
    if (h.index == 0 || h.index >= t.slots.size()) return;
    Slot& s = t.slots[h.index];
    // A second remove with the same handle stops here, so a slot cannot enter the free list twice.
    if (s.generation != h.generation) return;
    s.object = nullptr;
    // If slot 3 had generation 1, it now has 2: the old handle {3, 1} reads as null, and the
    // slot's next object gets {3, 2}.
    ++s.generation;
    if (s.generation == 0) s.generation = 1;
    t.freeList.push_back(h.index);
    --t.live;
}

Object* get(Handle h) {
    const Table& t = table();
    if (h.index == 0 || h.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[h.index];
    return s.generation == h.generation ? s.object : nullptr;
}

std::size_t liveCount() {
    return table().live;
}

} // namespace qs::objects
