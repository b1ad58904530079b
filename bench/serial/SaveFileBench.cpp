// Saving and loading the progress record, next to Mono's BinaryFormatter doing the same in the same run.
//
// SaveToBytes / LoadFromBytes time the format alone (memory to memory, as the Mono side does): batches of
// ours alternate with batches of Mono's (timed by Mono itself, in a process started once), and `ratio` is our
// time over Mono's. SaveFile / LoadFile add the file: a save writes a temporary file, flushes it to disk and
// renames it into place.

#include "state/GameDataFormat.h"
#include "state/SaveLoadManager.h"

#include "core/Log.h"
#include "platform/Folders.h"

#include "support/BenchData.h"
#include "support/OursAgainstRaw.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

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

/// Mono's BinaryFormatter in a process of its own (the save-format test's peer), timing batches of saves or
/// loads of the same record on request. Started once per run; a run without it fails.
class MonoPeer {
public:
    MonoPeer() {
        folder_ = (std::filesystem::temp_directory_path() / "qs-bench-peer-XXXXXX").string();
        if (!::mkdtemp(folder_.data())) qs::bench::fail("no temporary folder for the Mono peer");
        const std::string exe = folder_ + "/NrbfPeer.exe";
        const std::string built = capture("mcs -nologo -out:'" + exe + "' '" +
                                          qs::bench::sourcePath("tests/game/state/peer/NrbfPeer.cs") + "'");
        if (built.rfind("failed", 0) == 0) qs::bench::fail("the Mono peer does not build: " + built);
        int toPeer[2], fromPeer[2];
        if (::pipe(toPeer) != 0 || ::pipe(fromPeer) != 0) qs::bench::fail("no pipes for the Mono peer");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(toPeer[0], 0);
            ::dup2(fromPeer[1], 1);
            ::close(toPeer[1]);
            ::close(fromPeer[0]);
            ::execlp("mono", "mono", exe.c_str(), "bench", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toPeer[0]);
        ::close(fromPeer[1]);
        in_ = ::fdopen(fromPeer[0], "r");
        out_ = ::fdopen(toPeer[1], "w");
        if (pid_ < 0 || !in_ || !out_) qs::bench::fail("the Mono peer does not start");
        // Mono's first batches compile the formatter's code: warm it before anything is measured.
        batchSeconds("save", 5000);
        batchSeconds("load", 5000);
    }
    ~MonoPeer() {
        std::fclose(out_);
        std::fclose(in_);
        ::waitpid(pid_, nullptr, 0);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    /// Seconds Mono took, by its own clock, for `n` saves or loads (`what`).
    double batchSeconds(const char* what, int n) {
        std::fprintf(out_, "%s %d\n", what, n);
        std::fflush(out_);
        char line[64];
        if (!std::fgets(line, sizeof line, in_)) qs::bench::fail("the Mono peer stopped answering");
        const double micros = std::strtod(line, nullptr);
        if (!(micros > 0)) qs::bench::fail(std::string("the Mono peer answered ") + line);
        return micros * 1e-6 * n;
    }

private:
    std::string folder_;
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

MonoPeer& mono() {
    static MonoPeer peer;
    return peer;
}

constexpr int kBatch = 200;

void SaveToBytes(benchmark::State& state) {
    const GameData data = sample();
    std::vector<std::uint8_t> bytes;
    qs::bench::oursAgainstTimedRaw(
        state, kBatch,
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                writeGameData(data, bytes);
                benchmark::DoNotOptimize(bytes.data());
            }
        },
        [] { return mono().batchSeconds("save", kBatch); }, "save", [] {});
}
BENCHMARK(SaveToBytes)->UseManualTime()->Unit(benchmark::kMicrosecond);

void LoadFromBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = writeGameData(sample());
    std::string why;
    qs::bench::oursAgainstTimedRaw(
        state, kBatch,
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                std::unique_ptr<GameData> d = readGameData(bytes, why);
                benchmark::DoNotOptimize(d.get());
            }
        },
        [] { return mono().batchSeconds("load", kBatch); }, "load", [] {});
}
BENCHMARK(LoadFromBytes)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
