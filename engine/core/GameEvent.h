#pragma once
// An event without arguments: an ordered list of listeners, each an operation of a component by name (with an
// optional argument, as scene files bind them) or a function added in code and tied to an owner. Raising it
// calls every listener once, synchronously, in the order they were added; listeners whose owner is gone are
// skipped.

#include "core/Component.h"
#include "core/TypeRegistry.h"

#include <functional>
#include <string>
#include <vector>

namespace qs {

class GameEvent {
public:
    /// Calls `operation` of `target` (a registered operation) with `argument` when raised.
    void addListener(Component& target, std::string operation, Json argument = nullptr);
    /// Calls `fn` when raised, as long as `owner` exists.
    void addListener(const Object& owner, std::function<void()> fn);
    void removeListeners(const Object& owner);
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    /// True if a bound listener calls `operation`, with `argument` unless that is null (a player bot finds
    /// the button that does what it wants this way, whatever the screen's layout).
    bool binds(std::string_view operation, const Json& argument = nullptr) const;
    /// Calls every listener in order. Listeners added meanwhile wait for the next time.
    void invoke() const;

private:
    friend struct FieldCodec<GameEvent>;
    struct Listener {
        Ref<Component> target;
        Handle owner;
        std::string operation;
        Json argument;
        std::function<void()> fn;
    };
    std::vector<Listener> listeners_;
};

/// In scene files an event is its bound listeners: [{"target": <component ref>, "operation": "...",
/// "argument": ...}]. Listeners added in code are not stored.
template <>
struct FieldCodec<GameEvent> {
    static std::string name() { return "event"; }
    static Json toJson(const GameEvent& e, RefWriter* w);
    static bool fromJson(GameEvent& e, const Json& j, RefReader* r, ReadError& err);
    static void remap(GameEvent& e, const RefMap& map);
};

} // namespace qs
