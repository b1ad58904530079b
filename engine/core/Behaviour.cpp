/*
 * Forwards delayed calls and routines to the runtime of the behaviour's game object and stores
 * nothing itself. Both ways to schedule a call end in one runtime call that takes a delay, an
 * interval and a repeat flag. Everything goes through gameObject(), so the behaviour must already
 * be attached to an object.
 */
#include "core/Behaviour.h"

#include "core/GameObject.h"
#include "core/Runtime.h"

namespace qs {

void Behaviour::invoke(std::string_view name, double delaySeconds) {
    gameObject().runtime().invoke(*this, name, delaySeconds, 0, false);
}

void Behaviour::invokeRepeating(std::string_view name, double firstDelay, double interval) {
    gameObject().runtime().invoke(*this, name, firstDelay, interval, true);
}

void Behaviour::cancelInvoke(std::string_view name) {
    gameObject().runtime().cancelInvoke(*this, name, false);
}

void Behaviour::cancelInvoke() {
    // The true flag selects every name, so the empty name is not matched.
    gameObject().runtime().cancelInvoke(*this, {}, true);
}

bool Behaviour::isInvoking(std::string_view name) const {
    return gameObject().runtime().isInvoking(*this, name, false);
}

bool Behaviour::isInvoking() const {
    return gameObject().runtime().isInvoking(*this, {}, true);
}

CoroutineId Behaviour::startCoroutine(Coroutine routine) {
    return gameObject().runtime().startCoroutine(*this, std::move(routine));
}

void Behaviour::stopCoroutine(CoroutineId id) {
    gameObject().runtime().stopCoroutine(id);
}

void Behaviour::stopAllCoroutines() {
    gameObject().runtime().stopCoroutines(*this);
}

} // namespace qs
