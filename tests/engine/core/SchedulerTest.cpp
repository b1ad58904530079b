// Delayed calls by name and routines: game time, time scale 0, cancellation, ends with their owner.

#include "Recorder.h"

#include "core/Log.h"

#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;

namespace {

class Waiter : public Behaviour {
public:
    std::vector<std::string> seen;
    bool flag = false;

    Coroutine waits(double seconds) {
        seen.push_back("begin");
        co_await waitSeconds(seconds);
        // The text is made from the argument, not from measured time, so that tests can tell
        // routines apart: 0.3 gives "after 300 ms".
        seen.push_back("after " + std::to_string(static_cast<int>(seconds * 1000)) + " ms");
    }
    Coroutine frames() {
        co_await nextFrame();
        seen.push_back("frame 1");
        co_await nextFrame();
        seen.push_back("frame 2");
    }
    Coroutine condition() {
        // The condition reads flag through this each time it is checked, so a test can release the
        // routine by setting the field between frames.
        co_await waitUntil([this] { return flag; });
        seen.push_back("condition");
    }
    Coroutine realtime() {
        co_await waitSecondsRealtime(0.15);
        seen.push_back("realtime");
    }
    Coroutine child() {
        co_await waitSeconds(0.1);
        seen.push_back("child");
    }
    Coroutine parent() {
        co_await child();
        seen.push_back("parent");
    }
    Coroutine forever() {
        for (;;) {
            co_await nextFrame();
            seen.push_back("tick");
        }
    }
    void ping() { seen.push_back("ping"); }
    void pingArg(int v) { seen.push_back("ping " + std::to_string(v)); }
    // Delayed calls find their target by its registered name, so ping can be invoked because it is
    // listed here.
    static void describe(TypeBuilder<Waiter>& t) { t.operation("ping", &Waiter::ping); }
};

struct SchedulerTest : ::testing::Test {
    Runtime rt;
    Waiter* w = nullptr;
    void SetUp() override {
        // Registration comes before the tests so that invoke can look up operations on this type.
        TypeRegistry::global().add<Waiter>();
        w = rt.createObject("W")->addComponent<Waiter>();
    }
    void frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i)
            rt.step(dt);
    }
};

TEST_F(SchedulerTest, DelayedCallRunsInGameTimeAndStandsStillAtTimeScaleZero) {
    w->invoke("ping", 0.25);
    EXPECT_TRUE(w->isInvoking("ping"));
    // Two frames reach 0.2 s, short of the 0.25 s delay. The ten frames at scale 0 add no game
    // time, and the one after them reaches 0.3 s and makes the call.
    frames(2);
    EXPECT_TRUE(w->seen.empty());
    rt.setTimeScale(0);
    frames(10);
    EXPECT_TRUE(w->seen.empty());
    rt.setTimeScale(1);
    frames(1);
    EXPECT_EQ(w->seen, std::vector<std::string>{"ping"});
    EXPECT_FALSE(w->isInvoking("ping"));
}

TEST_F(SchedulerTest, ZeroDelayRunsAtTimeScaleZero) {
    rt.setTimeScale(0);
    w->invoke("ping", 0);
    // A call with no delay still waits for a frame, but that frame need not move game time
    // forward.
    frames(1);
    EXPECT_EQ(w->seen, std::vector<std::string>{"ping"});
}

TEST_F(SchedulerTest, RepeatingCallsAndCancel) {
    w->invokeRepeating("ping", 0.1, 0.2);
    frames(6); // calls at 0.1, 0.3, 0.5
    EXPECT_EQ(w->seen.size(), 3u);
    // The next call would have come at 0.7 s. The five frames after the cancel run to 1.1 s, so a
    // call that was still pending would show up.
    w->cancelInvoke("ping");
    EXPECT_FALSE(w->isInvoking());
    frames(5);
    EXPECT_EQ(w->seen.size(), 3u);
}

TEST_F(SchedulerTest, UnknownOperationIsLoggedAndIgnored) {
    LogCapture log;
    w->invoke("nothing", 0);
    // The name is checked when invoke is called, so the message is there before any frame has run.
    EXPECT_TRUE(log.containsPrefix("cannot invoke 'nothing'"));
    EXPECT_FALSE(w->isInvoking());
}

TEST_F(SchedulerTest, WaitsForSecondsFramesConditionsAndRealtime) {
    w->startCoroutine(w->waits(0.3));
    w->startCoroutine(w->frames());
    w->startCoroutine(w->condition());
    EXPECT_EQ(w->seen, std::vector<std::string>{"begin"}); // runs at once up to the first wait
    frames(1);
    EXPECT_EQ(w->seen.back(), "frame 1");
    frames(1);
    EXPECT_EQ(w->seen.back(), "frame 2");
    w->flag = true;
    // This frame brings game time to 0.3 s and also finds the flag set, so two routines come due
    // together.
    frames(1);
    // Routines due in the same frame resume in the order they were started.
    EXPECT_EQ(w->seen,
              (std::vector<std::string>{"begin", "frame 1", "frame 2", "after 300 ms", "condition"}));
    EXPECT_EQ(rt.runningCoroutineCount(), 0u);
}

TEST_F(SchedulerTest, TimeScaleZeroFreezesSecondsButNotZeroWaitsOrRealtime) {
    rt.setTimeScale(0);
    w->startCoroutine(w->waits(0));
    w->startCoroutine(w->waits(0.1));
    w->startCoroutine(w->realtime());
    frames(1);
    // Both waiting routines log "begin" as soon as they are started. Only the one with a zero wait
    // can pass it while game time stands still.
    EXPECT_EQ(w->seen, (std::vector<std::string>{"begin", "begin", "after 0 ms"}));
    // Nothing here sleeps, so the real-time wait counts the unscaled seconds given to step. Six
    // frames make 0.6 s, well past 0.15 s.
    frames(5);
    EXPECT_EQ(w->seen.back(), "realtime");
    EXPECT_EQ(std::count(w->seen.begin(), w->seen.end(), "after 100 ms"), 0);
}

TEST_F(SchedulerTest, ParentWaitsForChild) {
    w->startCoroutine(w->parent());
    frames(1);
    // The parent goes on in the same frame in which its child ends, so one frame of 0.1 s finishes
    // both.
    EXPECT_EQ(w->seen, (std::vector<std::string>{"child", "parent"}));
}

TEST_F(SchedulerTest, RoutinesEndOnDeactivationAndCallsSurviveIt) {
    w->startCoroutine(w->forever());
    w->invoke("ping", 0.2);
    frames(1);
    w->gameObject().setActive(false);
    // Routines are ended by setActive itself, so the count is zero before another frame runs.
    EXPECT_EQ(rt.runningCoroutineCount(), 0u);
    frames(3);
    std::vector<std::string> expected{"tick", "ping"};
    // The object went inactive at 0.1 s, so the ping due at 0.2 s was made on an inactive object.
    // There is a single tick because the routine ended with the deactivation.
    EXPECT_EQ(w->seen, expected);
    LogCapture log;
    // On an inactive object the start is refused: the result tests as false and the reason is
    // logged.
    EXPECT_FALSE(w->startCoroutine(w->forever()));
    EXPECT_TRUE(log.containsPrefix("a routine cannot start"));
}

TEST_F(SchedulerTest, EverythingEndsWithItsBehaviour) {
    auto* other = rt.createObject("Other")->addComponent<Waiter>();
    other->startCoroutine(other->forever());
    other->invokeRepeating("ping", 0, 0.1);
    frames(1);
    rt.destroy(&other->gameObject());
    frames(3);
    EXPECT_EQ(rt.runningCoroutineCount(), 0u);
    EXPECT_EQ(rt.pendingInvokeCount(), 0u);
}

TEST_F(SchedulerTest, ARoutineThatDeactivatesItsOwnObjectStopsCleanly) {
    class SelfStop : public Behaviour {
    public:
        int after = 0;
        Coroutine run() {
            co_await nextFrame();
            gameObject().setActive(false);
            ++after; // still runs: the frame ends at the next wait
            co_await nextFrame();
            ++after;
        }
    };
    auto* s = rt.createObject("S")->addComponent<SelfStop>();
    s->startCoroutine(s->run());
    frames(3);
    // The second increment is never reached, because the routine was ended while it was itself
    // running and does not resume after its next wait.
    EXPECT_EQ(s->after, 1);
    EXPECT_EQ(rt.runningCoroutineCount(), 0u);
}

TEST_F(SchedulerTest, CallsAndRoutinesOfRemovedSceneObjectsEndWithTheSceneButSurvivorsGoOn) {
    rt.defineScene("next", [](Runtime&) { return true; });
    auto* keeper = rt.createObject("Keeper")->addComponent<Waiter>();
    rt.dontDestroyOnLoad(&keeper->gameObject());
    keeper->invoke("ping", 0.5);
    keeper->startCoroutine(keeper->waits(0.5));
    w->invoke("ping", 0.5);
    w->startCoroutine(w->waits(0.5));
    // The Ref turns empty when its target is removed. The raw pointer w does not, so it must not
    // be used once the scene has changed.
    Ref<Waiter> gone = w;
    rt.loadScene("next");
    frames(1);
    EXPECT_FALSE(gone);
    EXPECT_EQ(rt.activeSceneName(), "next");
    // The frame of the load counts towards the delays, so these five bring the total to 0.6 s and
    // pass the 0.5 s mark. When both are due in one frame, the delayed call comes before the
    // routine.
    frames(5);
    std::vector<std::string> expected{"begin", "ping", "after 500 ms"};
    EXPECT_EQ(keeper->seen, expected);
    EXPECT_EQ(rt.pendingInvokeCount(), 0u);
}

} // namespace
