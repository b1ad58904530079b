// The live-ops server's throughput on loopback (8 concurrent clients) and the game client's per-frame cost.
//
//   ServerCatalogue/keepAlive:1    GET /game/creature.json, each client keeping its connection
//   ServerCatalogue/keepAlive:0    the same with a new connection per request
//   ServerInstallUpload/...        POST /game/adddetails, one SQLite row each
//   ClientPoll/inFlight:N          one HttpClient::poll() with N requests waiting for an answer

#include "net/HttpClient.h"

#include "support/LiveOpsServer.h"
#include "support/RawHttp.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>

namespace {

qs::test::LiveOpsServerOptions serverOptions() {
    qs::test::LiveOpsServerOptions o;
    o.extraArgs = {"--quiet", "--max-upload-bytes", "4096"};
    return o;
}

// Started before any benchmark runs, so that its start-up is not measured.
qs::test::LiveOpsServer g_server(serverOptions());

qs::test::LiveOpsServer& server() {
    return g_server;
}

size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Each benchmark thread is one client: a curl easy handle of its own (libcurl, as the game's client uses).
void request(benchmark::State& state, bool post) {
    if (!server().running()) {
        state.SkipWithError("the live-ops server did not start");
        return;
    }
    CURL* easy = curl_easy_init();
    const std::string url = server().url(post ? "/game/adddetails" : "/game/creature.json");
    const std::string form = "name=Quiverstone&package_name=com.quiverstone.sniper&token_no=bench-" +
                             std::to_string(state.thread_index());
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, state.range(0) ? 0L : 1L);
    if (post) curl_easy_setopt(easy, CURLOPT_POSTFIELDS, form.c_str());
    for (auto _ : state) {
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK ||
            (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status), status != 200)) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(state.iterations());
}

void ServerCatalogue(benchmark::State& state) {
    request(state, false);
}
void ServerInstallUpload(benchmark::State& state) {
    request(state, true);
}

BENCHMARK(ServerCatalogue)->ArgName("keepAlive")->Arg(1)->Arg(0)->Threads(8)->UseRealTime()->MinTime(1.0);
BENCHMARK(ServerInstallUpload)->ArgName("keepAlive")->Arg(1)->Arg(0)->Threads(8)->UseRealTime()->MinTime(1.0);

void ClientPoll(benchmark::State& state) {
    qs::test::SilentPort silent; // accepts and never answers, so the requests stay in flight
    qs::net::HttpClient http;
    std::vector<std::shared_ptr<qs::net::Request>> requests;
    for (int i = 0; i < state.range(0); ++i)
        requests.push_back(http.get(silent.url()));
    for (int i = 0; i < 20; ++i) // connect and send every request before measuring
        http.poll();
    for (auto _ : state)
        http.poll();
    if (http.inFlight() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("requests ended early");
}
BENCHMARK(ClientPoll)->ArgName("inFlight")->Arg(0)->Arg(50);

} // namespace
