// The runtime's scheduler: delayed calls by name (once, or repeating) and routines, run in the frame's
// delayed-calls phase (see the frame's order in Runtime.h).

#include "core/Runtime.h"

#include "core/Behaviour.h"
#include "core/Log.h"

#include <algorithm>

// [SECTION] delayed calls   [SECTION] routines

namespace qs {

// [SECTION] delayed calls
// ------------------------------------------------------------------------------------

void Runtime::invoke(Behaviour& target, std::string_view name, double delay, double interval,
                     bool repeating) {
    // An unknown name is refused here, when the call is scheduled, so it never waits in the list
    // to fail at its due time.
    if (!target.typeInfo().hasOperation(name)) {
        log::error("cannot invoke '" + std::string(name) + "' on " + target.typeInfo().name() +
                   ": no operation of that name");
        return;
    }
    if (delay < 0) delay = 0;
    invocations_.push_back(
        {target.handle(), &target, std::string(name), time_.time + delay, interval, repeating, false});
}

// Only marks entries, since an operation may cancel calls while runInvokes is walking the list by
// index; the end of that pass erases them.
void Runtime::cancelInvoke(const Behaviour& target, std::string_view name, bool all) {
    for (Invocation& inv : invocations_) {
        if (inv.owner == target.handle() && (all || inv.name == name)) {
            inv.cancelled = true;
            invocationsDirty_ = true;
        }
    }
}

bool Runtime::isInvoking(const Behaviour& target, std::string_view name, bool any) const {
    for (const Invocation& inv : invocations_)
        if (!inv.cancelled && inv.owner == target.handle() && (any || inv.name == name)) return true;
    return false;
}

// A destroyed owner's entry stays in the list until it falls due, so such entries are skipped
// here.
std::size_t Runtime::pendingInvokeCount() const {
    std::size_t n = 0;
    for (const Invocation& inv : invocations_)
        if (!inv.cancelled && objects::get(inv.owner)) ++n;
    return n;
}

void Runtime::runInvokes() {
    const double now = time_.time;
    // Calls scheduled during this pass wait for the next frame.
    const std::size_t n = invocations_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Invocation& inv = invocations_[i];
        if (inv.cancelled) continue;
        // The tolerance lets a call run in this frame when rounding leaves its due time a hair
        // above the clock.
        if (inv.due > now + kTimeEpsilon) continue;
        // The raw target pointer may be used only while the owner's handle still resolves.
        if (!objects::get(inv.owner)) {
            inv.cancelled = true;
            invocationsDirty_ = true;
            continue;
        }
        // Copied out because the operation may schedule more calls, and growing the vector would
        // leave `inv` dangling.
        Behaviour* target = inv.target;
        std::string name = inv.name;
        // The next time counts from the due time, not from now, so lateness does not add up: due
        // 2.0 with interval 0.5, run at 2.1, is next due at 2.5. A call far behind still runs once
        // per pass until it catches up.
        if (inv.repeating) {
            // A zero interval repeats once a frame.
            inv.due = inv.interval > 0 ? inv.due + inv.interval : now + kTimeEpsilon * 2;
        } else {
            // Marked before the call, so inside the operation isInvoking no longer counts this
            // entry and the operation can schedule itself again.
            inv.cancelled = true;
            invocationsDirty_ = true;
        }
        std::string error;
        // The argument is a null Json, so an operation that takes a bool, number or string is
        // rejected and logged.
        if (!target->typeInfo().call(target->typeInfo().self(target), name, Json(), error))
            log::error("invoke of '" + name + "' failed: " + error);
    }
    if (invocationsDirty_) {
        std::erase_if(invocations_, [](const Invocation& inv) { return inv.cancelled; });
        invocationsDirty_ = false;
    }
}

// [SECTION] routines
// -----------------------------------------------------------------------------------------

CoroutineId Runtime::startCoroutine(Behaviour& owner, Coroutine routine, std::uint64_t parent) {
    if (!routine.valid()) return {};
    if (!owner.gameObject().activeInHierarchy() || owner.destroyed_) {
        log::error("a routine cannot start because the object '" + owner.gameObject().name() +
                   "' is inactive");
        return {};
    }
    // From here the Routine record owns the coroutine frame, and finishRoutine destroys it.
    auto handle = routine.release();
    std::uint64_t id = nextRoutineId_++;
    handle.promise().id = id;
    handle.promise().owner = owner.handle();
    auto r = std::make_unique<Routine>(Routine{id, owner.handle(), &owner, handle, parent});
    // Each record has its own allocation, so this pointer stays good when `routines_` grows.
    Routine* raw = r.get();
    routines_.push_back(std::move(r));
    liveRoutines_[id] = raw;
    ++owner.routineCount_;
    // The first step runs at once, after registration, so it can already be stopped by id. It may
    // also finish here, and the returned id then no longer names a live routine.
    resume(*raw);
    return {id};
}

void Runtime::resume(Routine& r) {
    // While this count is above zero, finishRoutine only sets `stopped`, so a routine that stops
    // itself is not destroyed in mid-step; the call further down then ends it.
    ++r.executing;
    r.handle.resume();
    --r.executing;
    if (!r.handle.done() && !r.stopped) return;
    const bool completed = r.handle.done() && !r.stopped;
    const std::uint64_t id = r.id, parentId = r.parent;
    finishRoutine(r);
    if (!completed || !parentId) return;
    // A parent waiting for this routine goes on in the same frame.
    auto it = liveRoutines_.find(parentId);
    if (it == liveRoutines_.end()) return;
    Routine& parent = *it->second;
    const auto& p = parent.handle.promise();
    // A child that finishes in its first step finds its parent still executing and must not
    // re-enter it; routineReady lets the parent go on later.
    if (parent.executing == 0 && !parent.stopped && p.kind == Coroutine::WaitKind::Child && p.child == id)
        resume(parent);
}

void Runtime::finishRoutine(Routine& r) {
    r.stopped = true;
    if (r.executing > 0 || !r.handle) return; // ends when the running step returns
    r.handle.destroy();
    r.handle = {};
    liveRoutines_.erase(r.id);
    // The owner may be gone already, so its pointer is followed only if the handle resolves.
    if (objects::get(r.owner)) --r.ownerPtr->routineCount_;
}

void Runtime::stopCoroutine(CoroutineId id) {
    auto it = liveRoutines_.find(id.value);
    if (it != liveRoutines_.end()) finishRoutine(*it->second);
}

void Runtime::stopCoroutines(const Component& owner) {
    for (auto& r : routines_)
        if (r->handle && r->ownerPtr == &owner && !r->stopped) finishRoutine(*r);
}

bool Runtime::routineReady(const Routine& r) const {
    const auto& p = r.handle.promise();
    // Keeps a timed or conditional wait from ending in the frame it began: one recorded in frame
    // 10 is ready in frame 11 at the earliest, even for zero seconds.
    const bool laterFrame = time_.frameCount > p.frame;
    switch (p.kind) {
    case Coroutine::WaitKind::None:
        return true;
    case Coroutine::WaitKind::NextFrame:
        return laterFrame;
    case Coroutine::WaitKind::Seconds:
        return laterFrame && time_.time + kTimeEpsilon >= p.until;
    case Coroutine::WaitKind::Realtime:
        return laterFrame && time_.realtimeSinceStartup + kTimeEpsilon >= p.until;
    case Coroutine::WaitKind::Until:
        // An empty condition never becomes ready, whereas a null operation below counts as done.
        return laterFrame && p.condition && p.condition();
    case Coroutine::WaitKind::Operation:
        return laterFrame && (!p.operation || p.operation->isDone());
    case Coroutine::WaitKind::Child:
        return !isCoroutineRunning(p.child);
    }
    return true;
}

void Runtime::runRoutines() {
    // Routines started during this pass have already run their first step.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Routine& r = *routines_[i];
        if (!r.handle || r.stopped) continue;
        if (routineReady(r)) resume(r);
    }
    // Records are erased only here, after the loop, so indices and references hold during the
    // pass; one whose step is still running is kept.
    std::erase_if(routines_,
                  [](const std::unique_ptr<Routine>& r) { return !r->handle && r->executing == 0; });
}

} // namespace qs
