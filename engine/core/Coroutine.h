#pragma once
// Timed routines on C++20 coroutines. A behaviour starts one with `startCoroutine(routine())`; it runs at
// once up to its first wait, then the runtime resumes it once a frame, after the late per-frame calls, when
// its wait is over. Every wait lasts at least until the next frame. A routine ends with its behaviour, and
// when the behaviour's object is deactivated.

#include "core/Handle.h"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

namespace qs {

/// Something a routine can wait for: a web request, an asynchronous load. Implemented by later layers.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const = 0;
};

struct WaitNextFrame {};
struct WaitSeconds {
    double seconds;
};
struct WaitSecondsRealtime {
    double seconds;
};
struct WaitUntil {
    std::function<bool()> condition;
};

/// Resume on the next frame.
inline WaitNextFrame nextFrame() {
    return {};
}
/// Resume once `seconds` of game time have passed (stands still at time scale 0; 0 s resumes next frame).
inline WaitSeconds waitSeconds(double seconds) {
    return {seconds};
}
/// Resume once `seconds` of engine time (unscaled) have passed.
inline WaitSecondsRealtime waitSecondsRealtime(double seconds) {
    return {seconds};
}
/// Resume on the first frame at which `condition` holds; it is tested once a frame.
inline WaitUntil waitUntil(std::function<bool()> condition) {
    return {std::move(condition)};
}
inline WaitUntil waitWhile(std::function<bool()> condition) {
    return {[c = std::move(condition)] { return !c(); }};
}

class Coroutine {
public:
    struct promise_type;
    using HandleType = std::coroutine_handle<promise_type>;

    enum class WaitKind { None, NextFrame, Seconds, Realtime, Until, Operation, Child };

    struct promise_type {
        WaitKind kind = WaitKind::None;
        std::uint64_t frame = 0; // frame count when it suspended
        double until = 0;
        std::function<bool()> condition;
        std::shared_ptr<AsyncOperation> sharedOperation;
        const AsyncOperation* operation = nullptr;
        std::uint64_t child = 0;
        std::uint64_t id = 0;
        Handle owner;

        Coroutine get_return_object() { return Coroutine(HandleType::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        std::suspend_always await_transform(WaitNextFrame);
        std::suspend_always await_transform(WaitSeconds w);
        std::suspend_always await_transform(WaitSecondsRealtime w);
        std::suspend_always await_transform(WaitUntil w);
        /// Waits for an operation the caller keeps alive.
        std::suspend_always await_transform(const AsyncOperation& op);
        /// Waits for an operation, keeping it alive until the routine goes on.
        template <class Op>
        requires std::is_base_of_v<AsyncOperation, Op> std::suspend_always
        await_transform(std::shared_ptr<Op> op) {
            return awaitShared(std::move(op));
        }
        struct ChildAwaiter;
        /// Runs another routine under the same owner and waits for it to end.
        ChildAwaiter await_transform(Coroutine&& child);

    private:
        std::suspend_always awaitShared(std::shared_ptr<AsyncOperation> op);
        void suspendHere(WaitKind k);
    };

    Coroutine() = default;
    Coroutine(Coroutine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Coroutine& operator=(Coroutine&& o) noexcept;
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    /// Hands the frame over to the runtime.
    HandleType release() {
        auto h = handle_;
        handle_ = {};
        return h;
    }
    bool valid() const { return static_cast<bool>(handle_); }

private:
    explicit Coroutine(HandleType h) : handle_(h) {}
    HandleType handle_{};
};

struct Coroutine::promise_type::ChildAwaiter {
    Coroutine child;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(HandleType parent);
    void await_resume() const noexcept {}
};

inline Coroutine::promise_type::ChildAwaiter Coroutine::promise_type::await_transform(Coroutine&& child) {
    return ChildAwaiter{std::move(child)};
}

/// Names a running routine so that it can be stopped; 0 means none.
struct CoroutineId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

} // namespace qs
