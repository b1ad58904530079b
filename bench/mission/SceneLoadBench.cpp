// Loading the mission scene of level 25 and placing N characters from their templates in the same batch, as
// a level with N characters loads: the scene built from its records, the characters copied, every created
// and enable call, the navigation mesh, then the first frame (and, for a load after the first, the removal
// of the mission before). The baseline is the floor of the same job done
// with the JSON library alone: the scene file read and parsed into a JSON tree, nothing built.

#include "mission/GamePlay.h"
#include "setup/GameSetup.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "data/Prefabs.h"
#include "data/SceneDef.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

#include "support/BenchData.h"
#include "support/OursAgainstRaw.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

void BM_MissionSceneLoad(benchmark::State& state) {
    qs::log::setQuiet(true);
    qs::folders::setPersistentDataPath(
        (std::filesystem::temp_directory_path() / "qs-bench-scene-load").string());
    qs::Runtime rt;
    game::Session session{rt, qs::Settings::global()};
    game::registerTypes();
    game::registerScenes(rt, qs::bench::gameData());
    const std::string scenePath = qs::bench::sourcePath("data/scenes/MyScene.json");
    const int n = static_cast<int>(state.range(0));
    auto& prefabs = qs::data::Prefabs::shared();
    auto load = [&] {
        game::chooseLevel(rt, 25);
        rt.beginBatch();
        rt.loadSceneNow("MyScene");
        for (int i = 0; i < n; ++i) {
            const float a = static_cast<float>(i) * 2.4f;
            const qs::Vec3 at{20 * std::cos(a) * (0.3f + 0.7f * static_cast<float>(i % 7) / 7), 0,
                              10 + 20 * std::sin(a) * (0.3f + 0.7f * static_cast<float>(i % 5) / 5)};
            const char* kind = i % 3 == 0 ? "Target" : i % 3 == 1 ? "Civilian" : "PatrolTarget";
            prefabs.instantiate(rt, kind, at, qs::Quat::identity())->setActive(true);
        }
        rt.endBatch();
        rt.step(1.0f / 60);
    };
    // The first load of a run finds the scene file read ahead, as the level selection has it read while the
    // player chooses (here it stands open half a second); later ones (every mission after the first) build
    // from the records and the plan kept. The read itself is timed apart.
    double firstSeconds = 0;
    {
        rt.prefetchScene("MyScene");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const qs::bench::NoErrorsLogged loading("level 25");
        const auto t0 = std::chrono::steady_clock::now();
        load();
        firstSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        loading.check();
        if (!GamePlay::instance) qs::bench::fail("the mission scene did not start");
    }
    qs::bench::oursAgainstRaw(
        state, 1, load,
        [&] {
            std::ifstream in(scenePath, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            nlohmann::json doc = nlohmann::json::parse(text.str());
            benchmark::DoNotOptimize(doc.size());
        },
        "load");
    state.counters["first_load_ms"] = firstSeconds * 1e3;
    {
        const auto t0 = std::chrono::steady_clock::now();
        qs::data::FileDef records;
        qs::data::DataError err;
        if (!qs::data::readFile(scenePath, false, records, err)) qs::bench::fail(err.message());
        state.counters["read_ahead_ms"] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 1e3;
    }
    state.counters["characters"] = n;
    state.counters["objects"] = static_cast<double>(rt.allObjects().size());
}
BENCHMARK(BM_MissionSceneLoad)->Arg(0)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
