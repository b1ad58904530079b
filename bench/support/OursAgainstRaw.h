#pragma once
// Our layer against the library it stands on, doing the same work in the same run: batches of ours and of
// raw alternate, so that both meet the same machine load, and the benchmark reports both costs and their
// ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace qs::bench {

/// Runs `ours` and `timedRaw` in alternating batches for as long as the benchmark wants, and reports the
/// cost of one call of each (`callsPerBatch` calls of `unit` per batch) and our cost as a ratio to raw.
/// `timedRaw` runs one batch of the baseline and returns the seconds it took by its own clock (a baseline in
/// another process times itself, so that the hand-over is not counted). `between` runs after each pair of
/// batches, outside the measured time.
template <class Ours, class TimedRaw, class Between>
void oursAgainstTimedRaw(benchmark::State& state, int callsPerBatch, Ours&& ours, TimedRaw&& timedRaw,
                         const char* unit, Between&& between) {
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, rawSeconds = 0;
    std::int64_t batches = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours();
        const double oursBatch = std::chrono::duration<double>(Clock::now() - t0).count();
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
        state, callsPerBatch, ours,
        [&] {
            auto t0 = std::chrono::steady_clock::now();
            raw();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        },
        unit, between);
}

template <class Ours, class Raw>
void oursAgainstRaw(benchmark::State& state, int callsPerBatch, Ours&& ours, Raw&& raw, const char* unit) {
    oursAgainstRaw(state, callsPerBatch, ours, raw, unit, [] {});
}

} // namespace qs::bench
