/*
 * Records in a routine's promise what it waits for each time it suspends: a kind, the frame number
 * and, depending on the kind, an end time, a condition, an operation or a child's id. Times and
 * frame numbers come from Runtime::current(). A child routine is started through that runtime
 * under the parent's owner.
 */
#include "core/Coroutine.h"

#include "core/Behaviour.h"
#include "core/Log.h"
#include "core/Runtime.h"

#include <exception>

namespace qs {

Coroutine& Coroutine::operator=(Coroutine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Coroutine::~Coroutine() {
    // release() empties the handle, so this destroys only a frame that was never handed over.
    if (handle_) handle_.destroy();
}

// Rethrows to learn the exception's type. It goes no further than the log, and the routine then
// reaches its final suspend as if it had returned.
void Coroutine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log::error(std::string("a routine failed: ") + e.what());
    } catch (...) {
        log::error("a routine failed with an unknown exception");
    }
    kind = WaitKind::None;
}

void Coroutine::promise_type::suspendHere(WaitKind k) {
    kind = k;
    frame = Runtime::current().time().frameCount;
}

std::suspend_always Coroutine::promise_type::await_transform(WaitNextFrame) {
    suspendHere(WaitKind::NextFrame);
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitSeconds w) {
    suspendHere(WaitKind::Seconds);
    // An absolute end time: at game time 10, a wait of 2.5 s gives 12.5.
    until = Runtime::current().time().time + w.seconds;
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitSecondsRealtime w) {
    suspendHere(WaitKind::Realtime);
    until = Runtime::current().time().realtimeSinceStartup + w.seconds;
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitUntil w) {
    suspendHere(WaitKind::Until);
    condition = std::move(w.condition);
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(const AsyncOperation& op) {
    suspendHere(WaitKind::Operation);
    operation = &op;
    // Lets go of an operation kept from an earlier shared wait.
    sharedOperation.reset();
    return {};
}

std::suspend_always Coroutine::promise_type::awaitShared(std::shared_ptr<AsyncOperation> op) {
    suspendHere(WaitKind::Operation);
    // Taken before the move below empties op.
    operation = op.get();
    sharedOperation = std::move(op);
    return {};
}

bool Coroutine::promise_type::ChildAwaiter::await_suspend(HandleType parent) {
    Runtime& rt = Runtime::current();
    auto* owner = dynamic_cast<Behaviour*>(objects::get(parent.promise().owner));
    // Returning false lets the parent go straight on; without an owning behaviour the child is not
    // started.
    if (!owner) return false;
    CoroutineId id = rt.startCoroutine(*owner, std::move(child), parent.promise().id);
    if (!id || !rt.isCoroutineRunning(id.value)) return false; // the child already ended: go straight on
    promise_type& p = parent.promise();
    p.suspendHere(WaitKind::Child);
    p.child = id.value;
    return true;
}

} // namespace qs
