// Content bundles: loading a chapter from a local file (read, checks and hashes; then its environment
// template and one copy of it), and downloading a large bundle from the live-ops server with the game's HTTP
// client next to the `curl` program fetching the same file in the same run.
//
//   ./scripts/bench.sh assets

#include "assets/AssetBundle.h"
#include "assets/BundleFile.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"
#include "net/HttpClient.h"
#include "platform/Folders.h"

#include "support/LiveOpsServer.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

const std::string kSource = QS_SOURCE_DIR;

void LoadChapterFromFile(benchmark::State& state) {
    const std::string path = kSource + "/data/liveops/dlc/forestcamp.bundle";
    for (auto _ : state) {
        std::string why;
        auto bundle = qs::AssetBundle::loadFromFile(path, why);
        if (!bundle) state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(bundle);
    }
}
BENCHMARK(LoadChapterFromFile)->Unit(benchmark::kMillisecond);

void LoadChapterAndPlaceItsEnvironment(benchmark::State& state) {
    qs::registerGraphicsTypes();
    qs::assets::registerTypes();
    qs::Runtime rt;
    const std::string path = kSource + "/data/liveops/dlc/forestcamp.bundle";
    for (auto _ : state) {
        std::string why;
        auto bundle = qs::AssetBundle::loadFromFile(path, why);
        qs::GameObject* asset = bundle ? bundle->loadAsset("ForestCamp") : nullptr;
        if (!asset) {
            state.SkipWithError("the chapter does not load");
            break;
        }
        rt.instantiate(*asset)->setActive(true);
        bundle->unload(true);
        rt.step(0.02f); // the removals
    }
}
BENCHMARK(LoadChapterAndPlaceItsEnvironment)->Unit(benchmark::kMillisecond);

// A 32 MiB bundle (an incompressible texture) in a content folder of its own, served on loopback.
struct Served {
    qs::test::TempFolder folder;
    std::unique_ptr<qs::test::LiveOpsServer> server;
    std::size_t bytes = 0;
    Served() {
        std::mt19937 rng(7);
        std::string noise(32u << 20, '\0');
        for (char& c : noise)
            c = static_cast<char>(rng());
        qs::assets::BundleManifest m;
        m.name = "large";
        std::string out, why;
        qs::assets::writeBundle(m, {{"textures/noise.png", noise}}, out, why);
        bytes = out.size();
        folder.write("dlc/large.bundle", out);
        qs::test::LiveOpsServerOptions options;
        options.contentDir = folder.path();
        options.extraArgs = {"--quiet"};
        server = std::make_unique<qs::test::LiveOpsServer>(options);
    }
};
Served& served() {
    static Served s;
    return s;
}

void DownloadGameClient(benchmark::State& state) {
    Served& s = served();
    qs::net::HttpClientOptions options;
    qs::net::HttpClient http(options);
    const std::string url = s.server->url("/dlc/large.bundle");
    for (auto _ : state) {
        auto request = http.get(url);
        while (!request->isDone()) {
            http.waitForActivity(5);
            http.poll();
        }
        if (request->failed() || request->text().size() != s.bytes)
            state.SkipWithError("the download failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}
BENCHMARK(DownloadGameClient)->Unit(benchmark::kMillisecond)->UseRealTime();

// As the game runs it: the client is polled once a frame, 60 frames a second.
void DownloadGameClientAtSixtyFrames(benchmark::State& state) {
    Served& s = served();
    qs::net::HttpClient http;
    const std::string url = s.server->url("/dlc/large.bundle");
    for (auto _ : state) {
        auto request = http.get(url);
        auto frame = std::chrono::steady_clock::now();
        while (!request->isDone()) {
            http.poll();
            frame += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(frame);
        }
        if (request->failed()) state.SkipWithError("the download failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}
BENCHMARK(DownloadGameClientAtSixtyFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What a download item does after the body is in: check the bundle (every hash) and store it atomically.
void DownloadCheckAndStore(benchmark::State& state) {
    Served& s = served();
    qs::net::HttpClient http;
    qs::test::TempFolder target;
    const std::string url = s.server->url("/dlc/large.bundle");
    for (auto _ : state) {
        auto request = http.get(url);
        while (!request->isDone()) {
            http.waitForActivity(5);
            http.poll();
        }
        std::string why;
        if (request->failed() || !qs::AssetBundle::loadFromMemory(request->text(), url, why) ||
            !qs::folders::writeFileAtomic(target.file("large.bundle"), request->text()))
            state.SkipWithError("the download failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}
BENCHMARK(DownloadCheckAndStore)->Unit(benchmark::kMillisecond)->UseRealTime();

void DownloadCurlProgram(benchmark::State& state) {
    Served& s = served();
    const std::string command = "curl -s -f -o /dev/null " + s.server->url("/dlc/large.bundle");
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}
BENCHMARK(DownloadCurlProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
