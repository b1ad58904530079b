#pragma once
// Our layer against the library it stands on, doing the same work in the same run: batches of ours and of
// raw alternate, so that both meet the same machine load, and the benchmark reports both costs and their
// ratio. A batch is timed by the clock, unless it measures its own cost and returns it in seconds (work done
// on another thread, such as an audio device's mixing).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>

namespace qs::bench {

/// Runs one batch: the seconds it returns, or else the seconds it took.
template <class Batch>
double batchSeconds(Batch& batch) {
    if constexpr (std::is_same_v<std::invoke_result_t<Batch&>, double>) {
        return batch();
    } else {
        const auto t0 = std::chrono::steady_clock::now();
        batch();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
}

/// Runs `ours` and `raw` in alternating batches for as long as the benchmark wants, and reports the cost of
/// one call of each (`callsPerBatch` calls of `unit` per batch) and our cost as a ratio to raw. `between`
/// runs after each pair of batches, outside the measured time.
template <class Ours, class Raw, class Between>
void oursAgainstRaw(benchmark::State& state, int callsPerBatch, Ours&& ours, Raw&& raw, const char* unit,
                    Between&& between) {
    double oursSeconds = 0, rawSeconds = 0;
    std::int64_t batches = 0;
    for (auto _ : state) {
        const double o = batchSeconds(ours);
        const double r = batchSeconds(raw);
        oursSeconds += o;
        rawSeconds += r;
        ++batches;
        state.SetIterationTime(o + r);
        between();
    }
    const double calls = static_cast<double>(batches) * callsPerBatch;
    state.counters[std::string("ours_us_per_") + unit] = oursSeconds / calls * 1e6;
    state.counters[std::string("raw_us_per_") + unit] = rawSeconds / calls * 1e6;
    state.counters["ratio"] = rawSeconds > 0 ? oursSeconds / rawSeconds : 0;
}

template <class Ours, class Raw>
void oursAgainstRaw(benchmark::State& state, int callsPerBatch, Ours&& ours, Raw&& raw, const char* unit) {
    oursAgainstRaw(state, callsPerBatch, ours, raw, unit, [] {});
}

} // namespace qs::bench
