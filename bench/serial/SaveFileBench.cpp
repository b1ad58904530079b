// Saving and loading the progress record, next to Mono's BinaryFormatter doing the same in the same run.
//
// SaveToBytes / LoadFromBytes time the format alone (memory to memory, as the Mono side does); their counter
// `x_vs_mono` is how many times faster than Mono they are. SaveFile / LoadFile add the file: a save writes a
// temporary file, flushes it to disk and renames it into place.

#include "state/GameDataFormat.h"
#include "state/SaveLoadManager.h"

#include "core/Log.h"
#include "platform/Folders.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

GameData sample() {
    GameData d;
    d.balance = 12345;
    d.Diamonds = 42;
    d.TotalScore = 987654;
    d.levelsUnlocked = 12;
    d.carData[3].unlocked = true;
    d.carData[3].Damageupgradecount = 2;
    return d;
}

struct MonoTimes {
    double saveMicros = 0;
    double loadMicros = 0;
};

std::string capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buffer;
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
            out.append(buffer.data(), n);
        if (::pclose(pipe) != 0) out = "failed: " + out;
    }
    return out;
}

double number(const std::string& text, const std::string& key) {
    auto at = text.find(key + "=");
    return at == std::string::npos ? 0 : std::atof(text.c_str() + at + key.size() + 1);
}

/// Mono's microseconds per save and per load of the same record, measured once per run.
const std::optional<MonoTimes>& mono() {
    static const std::optional<MonoTimes> times = []() -> std::optional<MonoTimes> {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qs-bench-peer-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) return std::nullopt;
        std::string exe = tmpl + "/NrbfPeer.exe";
        std::string built = capture("mcs -nologo -out:'" + exe + "' '" + QS_SOURCE_DIR +
                                    "/tests/game/state/peer/NrbfPeer.cs'");
        std::string ran = built.rfind("failed", 0) == 0 ? built : capture("mono '" + exe + "' bench 20000");
        std::error_code ec;
        std::filesystem::remove_all(tmpl, ec);
        MonoTimes t{number(ran, "save_us"), number(ran, "load_us")};
        if (t.saveMicros <= 0 || t.loadMicros <= 0) {
            std::fprintf(stderr, "no Mono comparison: %s\n", ran.c_str());
            return std::nullopt;
        }
        return t;
    }();
    return times;
}

/// Mono's time as a counter, and the ratio of its time to ours: a counter whose value is Mono's seconds per
/// operation, scaled by iterations over our elapsed time.
void compare(benchmark::State& state, double monoMicros) {
    state.counters["mono_us"] = monoMicros;
    state.counters["x_vs_mono"] =
        benchmark::Counter(monoMicros * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void SaveToBytes(benchmark::State& state) {
    const GameData data = sample();
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        writeGameData(data, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    if (mono()) compare(state, mono()->saveMicros);
}
BENCHMARK(SaveToBytes)->Unit(benchmark::kMicrosecond);

void LoadFromBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = writeGameData(sample());
    std::string why;
    for (auto _ : state) {
        std::unique_ptr<GameData> d = readGameData(bytes, why);
        benchmark::DoNotOptimize(d.get());
    }
    if (mono()) compare(state, mono()->loadMicros);
}
BENCHMARK(LoadFromBytes)->Unit(benchmark::kMicrosecond);

struct TempFolder {
    std::string path;
    TempFolder() {
        path = (std::filesystem::temp_directory_path() / "qs-bench-save-XXXXXX").string();
        if (::mkdtemp(path.data())) qs::folders::setPersistentDataPath(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void SaveFile(benchmark::State& state) {
    TempFolder folder;
    const GameData data = sample();
    for (auto _ : state)
        SaveLoadManager::SaveData(data);
}
BENCHMARK(SaveFile)->Unit(benchmark::kMicrosecond);

void LoadFile(benchmark::State& state) {
    TempFolder folder;
    SaveLoadManager::SaveData(sample());
    for (auto _ : state) {
        std::unique_ptr<GameData> d = SaveLoadManager::LoadData();
        benchmark::DoNotOptimize(d.get());
    }
}
BENCHMARK(LoadFile)->Unit(benchmark::kMicrosecond);

} // namespace
