/*
 * Keeps one ordered list with two kinds of listener: bound ones name an operation of a target
 * component and can be stored as JSON, while code ones hold a function and an owner's handle. An
 * empty fn marks a bound listener, and searching, raising, saving and loading all branch on it.
 * Targets and owners are looked up at each raise, so listeners of removed objects may stay in the
 * list without harm.
 */
#include "core/GameEvent.h"

#include "core/Log.h"

#include <algorithm>

namespace qs {

void GameEvent::addListener(Component& target, std::string operation, Json argument) {
    listeners_.push_back({Ref<Component>(&target), {}, std::move(operation), std::move(argument), nullptr});
}

void GameEvent::addListener(const Object& owner, std::function<void()> fn) {
    listeners_.push_back({{}, owner.handle(), {}, nullptr, std::move(fn)});
}

void GameEvent::removeListeners(const Object& owner) {
    std::erase_if(listeners_, [&](const Listener& l) {
        // Covers both kinds: a code listener matches by its owner, a bound one by its target.
        return l.owner == owner.handle() || l.target.handle() == owner.handle();
    });
}

bool GameEvent::binds(std::string_view operation, const Json& argument) const {
    for (const Listener& l : listeners_)
        if (!l.fn && l.operation == operation && (argument.is_null() || l.argument == argument)) return true;
    return false;
}

void GameEvent::invoke() const {
    // Copy first: a listener may add or remove listeners, or remove the event's own object.
    std::vector<Listener> now = listeners_;
    for (const Listener& l : now) {
        if (l.fn) {
            // Looked up just before the call, because an earlier listener in this same round may
            // have removed the owner.
            if (objects::get(l.owner)) l.fn();
            continue;
        }
        Component* target = l.target.get();
        if (!target) continue;
        std::string error;
        const TypeInfo& type = target->typeInfo();
        // A failed call is logged and the remaining listeners still get their turn.
        if (!type.call(type.self(target), l.operation, l.argument, error))
            log::error("event listener: " + error);
    }
}

Json FieldCodec<GameEvent>::toJson(const GameEvent& e, RefWriter* w) {
    Json out = Json::array();
    for (const auto& l : e.listeners_) {
        if (l.fn) continue;
        Json item = {{"target", FieldCodec<Ref<Component>>::toJson(l.target, w)}, {"operation", l.operation}};
        // A null argument is left out here and comes back as null through the default in fromJson.
        if (!l.argument.is_null()) item["argument"] = l.argument;
        out.push_back(std::move(item));
    }
    return out;
}

bool FieldCodec<GameEvent>::fromJson(GameEvent& e, const Json& j, RefReader* r, ReadError& err) {
    if (!j.is_array()) return err.expected = "an array of listeners", false;
    // Collected apart from e, so a failure at any item leaves the event's listeners as they were.
    std::vector<GameEvent::Listener> read;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const Json& item = j[i];
        auto fail = [&](std::string path, std::string expected) {
            // Puts the item's index and key in front of the path a nested read left; a missing
            // operation in the second item gives "/1/operation". An empty expected text keeps the
            // nested read's own message.
            err.path = "/" + std::to_string(i) + path + err.path;
            if (!expected.empty()) err.expected = std::move(expected);
            return false;
        };
        if (!item.is_object()) return fail("", "a listener object");
        for (auto it = item.begin(); it != item.end(); ++it)
            if (it.key() != "target" && it.key() != "operation" && it.key() != "argument")
                return fail("/" + it.key(), "one of target, operation, argument");
        if (!item.contains("operation") || !item["operation"].is_string())
            return fail("/operation", "the name of an operation");
        Ref<Component> target;
        if (!item.contains("target")) return fail("/target", "a reference to a component");
        if (!FieldCodec<Ref<Component>>::fromJson(target, item["target"], r, err)) return fail("/target", "");
        std::string op = item["operation"].get<std::string>();
        // The operation can be checked only against a target that resolves now; with an empty one
        // the name is accepted as it stands.
        if (target && !target->typeInfo().hasOperation(op))
            return fail("/operation", "an operation of " + target->typeInfo().name());
        read.push_back({target, {}, op, item.value("argument", Json()), nullptr});
    }
    // Keep listeners added in code; replace the bound ones.
    std::erase_if(e.listeners_, [](const GameEvent::Listener& l) { return !l.fn; });
    // Bound listeners go to the front, so after a load they are called before those added in code.
    e.listeners_.insert(e.listeners_.begin(), read.begin(), read.end());
    return true;
}

void FieldCodec<GameEvent>::remap(GameEvent& e, const RefMap& map) {
    for (auto& l : e.listeners_)
        FieldCodec<Ref<Component>>::remap(l.target, map);
}

} // namespace qs
