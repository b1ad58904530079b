// Content bundles: loading a chapter from a local file (read, checks and hashes; then its environment
// template and one copy of it), and downloading a large bundle from the live-ops server with the game's HTTP
// client next to libcurl's easy interface fetching the same file in the same process, batches alternating.
//
//   ./scripts/bench.sh assets

#include "assets/AssetBundle.h"
#include "assets/BundleFile.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"
#include "net/HttpClient.h"
#include "physics/PhysicsWorld.h"
#include "platform/Folders.h"

#include "support/BenchData.h"
#include "support/LiveOpsServer.h"
#include "support/OursAgainstRaw.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

void LoadChapterFromFile(benchmark::State& state) {
    const std::string path = qs::bench::sourcePath("data/liveops/dlc/forestcamp.bundle");
    for (auto _ : state) {
        std::string why;
        auto bundle = qs::AssetBundle::loadFromFile(path, why);
        if (!bundle) qs::bench::fail(why);
        benchmark::DoNotOptimize(bundle);
    }
}
BENCHMARK(LoadChapterFromFile)->Unit(benchmark::kMillisecond);

void LoadChapterAndPlaceItsEnvironment(benchmark::State& state) {
    qs::registerGraphicsTypes();
    qs::registerPhysicsTypes();
    qs::assets::registerTypes();
    qs::Runtime rt;
    const std::string path = qs::bench::sourcePath("data/liveops/dlc/forestcamp.bundle");
    for (auto _ : state) {
        std::string why;
        auto bundle = qs::AssetBundle::loadFromFile(path, why);
        qs::GameObject* asset = bundle ? bundle->loadAsset("ForestCamp") : nullptr;
        if (!asset) qs::bench::fail("the chapter does not load: " + why);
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

/// The same download written directly on libcurl, in this process: one easy handle kept (its connection
/// reused), reads of 256 KiB and the body into a string reserved from the announced length, as the game's
/// client does.
struct RawCurl {
    CURL* easy = curl_easy_init();
    std::string body;
    RawCurl() {
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &RawCurl::write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L << 10);
    }
    ~RawCurl() { curl_easy_cleanup(easy); }
    static std::size_t write(char* data, std::size_t, std::size_t n, void* self) {
        auto* raw = static_cast<RawCurl*>(self);
        if (raw->body.empty()) {
            curl_off_t length = -1;
            curl_easy_getinfo(raw->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length > 0) raw->body.reserve(static_cast<std::size_t>(length));
        }
        raw->body.append(data, n);
        return n;
    }
    /// The body of `url`, or an empty string.
    std::string get(const std::string& url) {
        body = {};
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        if (curl_easy_perform(easy) != CURLE_OK) return {};
        return std::move(body);
    }
};

/// The game's client polled as fast as it can against libcurl's easy interface, batches alternating.
void DownloadGameClient(benchmark::State& state) {
    Served& s = served();
    qs::net::HttpClient http;
    RawCurl raw;
    const std::string url = s.server->url("/dlc/large.bundle");
    bool same = true;
    qs::bench::oursAgainstRaw(
        state, 1,
        [&] {
            auto request = http.get(url);
            while (!request->isDone()) {
                http.waitForActivity(5);
                http.poll();
            }
            same = same && !request->failed() && request->text().size() == s.bytes;
        },
        [&] { same = same && raw.get(url).size() == s.bytes; }, "download");
    if (!same) state.SkipWithError("a download failed");
    state.counters["MiB"] = static_cast<double>(s.bytes) / (1 << 20);
}
BENCHMARK(DownloadGameClient)->UseManualTime()->Unit(benchmark::kMillisecond);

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

} // namespace
