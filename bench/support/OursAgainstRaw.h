#pragma once
// Our layer against the library it stands on, doing the same work in the same run: batches of ours and of
// raw alternate, so that both meet the same machine load, and the benchmark reports both costs and their
// ratio. A batch is timed by the clock, unless it measures its own cost and returns it in seconds (a baseline
// in another process, work done on another thread such as an audio device's mixing).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>

namespace qs::bench {

/// Runs one batch: the seconds it returns, or else the seconds it took by the clock.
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

/// Runs `ours` and `timedRaw` in alternating batches for as long as the benchmark wants, and reports the
/// cost of one call of each (`callsPerBatch` calls of `unit` per batch) and our cost as a ratio to raw.
/// `timedRaw` runs one batch of the baseline and returns the seconds it took by its own clock (a baseline in
/// another process times itself, so that the hand-over is not counted); `ours` may time itself the same
/// way. `between` runs after each pair of batches, outside the measured time.
template <class Ours, class TimedRaw, class Between>
void oursAgainstTimedRaw(benchmark::State& state, int callsPerBatch, Ours&& ours, TimedRaw&& timedRaw,
                         const char* unit, Between&& between) {
    double oursSeconds = 0, rawSeconds = 0;
    std::int64_t batches = 0;
    for (auto _ : state) {
        const double oursBatch = batchSeconds(ours);
        const double rawBatch = timedRaw();
        oursSeconds += oursBatch;
        rawSeconds += rawBatch;
        ++batches;
        state.SetIterationTime(oursBatch + rawBatch);
        between();
    }
    const double calls = static_cast<double>(batches) * callsPerBatch;
    state.counters[std::string("ours_us_per_") + unit] = oursSeconds / calls * 1e6;
    state.counters[std::string("raw_us_per_") + unit] = rawSeconds / calls * 1e6;
    state.counters["ratio"] = rawSeconds > 0 ? oursSeconds / rawSeconds : 0;
}

/// Runs `ours` and `raw` in alternating batches for as long as the benchmark wants, and reports the cost of
/// one call of each (`callsPerBatch` calls of `unit` per batch) and our cost as a ratio to raw. `between`
/// runs after each pair of batches, outside the measured time.
template <class Ours, class Raw, class Between>
void oursAgainstRaw(benchmark::State& state, int callsPerBatch, Ours&& ours, Raw&& raw, const char* unit,
                    Between&& between) {
    oursAgainstTimedRaw(
        state, callsPerBatch, ours, [&] { return batchSeconds(raw); }, unit, between);
}

template <class Ours, class Raw>
void oursAgainstRaw(benchmark::State& state, int callsPerBatch, Ours&& ours, Raw&& raw, const char* unit) {
    oursAgainstRaw(state, callsPerBatch, ours, raw, unit, [] {});
}

} // namespace qs::bench
