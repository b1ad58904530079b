// The runtime's own per-frame cost: the frame loop over behaviours with an empty per-frame call, and the
// scheduler holding pending delayed calls. Reported in ns per behaviour (or per call) per frame.

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "core/Runtime.h"

#include <benchmark/benchmark.h>

namespace {

class Empty : public qs::Behaviour {
public:
    void update() override {}
};

class Pinger : public qs::Behaviour {
public:
    int pings = 0;
    void ping() { ++pings; }
    static void describe(qs::TypeBuilder<Pinger>& t) { t.operation("ping", &Pinger::ping); }
};

/// Seconds per item per frame (shown with an SI prefix: "1.6n" is 1.6 ns).
void perItem(benchmark::State& state, std::int64_t items) {
    state.counters["per_item"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(items),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrameWithEmptyBehaviours(benchmark::State& state) {
    qs::Runtime rt;
    const auto n = state.range(0);
    for (std::int64_t i = 0; i < n; ++i)
        rt.createObject("b")->addComponent<Empty>();
    rt.step(1.0f / 60); // runs the start calls
    for (auto _ : state)
        rt.step(1.0f / 60);
    perItem(state, n);
}
BENCHMARK(BM_FrameWithEmptyBehaviours)->Arg(1000)->Arg(10000);

void BM_FrameWithPendingDelayedCalls(benchmark::State& state) {
    qs::TypeRegistry::global().add<Pinger>();
    qs::Runtime rt;
    const auto n = state.range(0);
    for (std::int64_t i = 0; i < n; ++i)
        rt.createObject("p")->addComponent<Pinger>()->invoke("ping", 1e12); // never due within the run
    rt.step(1.0f / 60);
    for (auto _ : state)
        rt.step(1.0f / 60);
    perItem(state, n);
}
BENCHMARK(BM_FrameWithPendingDelayedCalls)->Arg(1000);

void BM_EmptyFrame(benchmark::State& state) {
    qs::Runtime rt;
    for (auto _ : state)
        rt.step(1.0f / 60);
}
BENCHMARK(BM_EmptyFrame);

} // namespace
