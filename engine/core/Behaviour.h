#pragma once
// The base of game behaviours: a component with delayed calls by name and timed routines.

#include "core/Component.h"
#include "core/Coroutine.h"

#include <string>
#include <string_view>

namespace qs {

class Behaviour : public Component {
public:
    /// Calls the registered operation `name` after `delaySeconds` of game time. Unknown names are logged.
    void invoke(std::string_view name, double delaySeconds);
    /// Calls `name` after `firstDelay`, then every `interval` seconds of game time.
    void invokeRepeating(std::string_view name, double firstDelay, double interval);
    /// Cancels the pending calls of `name` on this behaviour.
    void cancelInvoke(std::string_view name);
    /// Cancels every pending call on this behaviour.
    void cancelInvoke();
    bool isInvoking(std::string_view name) const;
    bool isInvoking() const;

    /// Runs `routine` now up to its first wait, then once a frame. It ends with this behaviour, or when the
    /// object is deactivated. Starting one on an inactive object is logged and does nothing.
    CoroutineId startCoroutine(Coroutine routine);
    void stopCoroutine(CoroutineId id);
    void stopAllCoroutines();
};

} // namespace qs
