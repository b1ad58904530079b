#pragma once
// A widget event: listeners called in the order they were added. A listener may name the object it belongs
// to; it is skipped and dropped once that object is gone, so a removed behaviour is never called.

#include "core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qs {

using ListenerId = std::uint64_t;

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    Event() = default;
    ~Event() { *alive_ = false; }
    // Copies of a widget start without listeners: code listeners belong to the object that added them.
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }

    /// Adds a listener; returns its id for `removeListener`.
    ListenerId addListener(Listener fn, const Object* owner = nullptr) {
        ListenerId id = nextId_++;
        listeners_.push_back({id, std::move(fn), owner ? owner->handle() : Handle{}, owner != nullptr});
        return id;
    }
    void removeListener(ListenerId id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    /// Calls every listener in order. Listeners added or removed meanwhile take effect on the next call.
    void invoke(Args... args) {
        std::erase_if(listeners_, [](const Entry& e) { return e.owned && !objects::get(e.owner); });
        std::vector<Entry> snapshot = listeners_;
        // A listener may remove the widget that owns this event; stop then instead of reading freed memory.
        std::shared_ptr<bool> alive = alive_;
        for (const Entry& e : snapshot) {
            if (!*alive) return;
            if (e.owned && !objects::get(e.owner)) continue; // removed by an earlier listener
            if (!stillListening(e.id)) continue;
            e.fn(args...);
        }
    }

private:
    struct Entry {
        ListenerId id;
        Listener fn;
        Handle owner;
        bool owned;
    };
    bool stillListening(ListenerId id) const {
        for (const Entry& e : listeners_)
            if (e.id == id) return true;
        return false;
    }
    std::vector<Entry> listeners_;
    ListenerId nextId_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace qs
