/*
 * Provides the scenario command that steps frames until content work has settled. It polls the
 * HTTP client, the download items and the loader between frames, and fails once the time limit has
 * passed.
 */
#include "content/ContentCommands.h"

#include "content/DLC.h"
#include "content/UnityDLC.h"

#include "net/HttpClient.h"
#include "scenario/ScenarioCommands.h"

#include <chrono>
#include <cstdlib>

namespace {

bool busy() {
    qs::net::HttpClient* http = qs::net::HttpClient::current();
    return (http && http->inFlight() > 0) || DLC::runningDownloads() > 0 || UnityDLC::loading();
}

bool waitContent(qs::ScenarioContext& ctx, const std::vector<std::string>&, std::string_view rest) {
    double limit = 30;
    if (!rest.empty()) {
        std::string text(rest);
        char* end = nullptr;
        limit = std::strtod(text.c_str(), &end);
        // The whole argument must be a positive number: "10" passes, while "10s", "0" and "-1" are
        // refused.
        if (end == text.c_str() || *end != '\0' || limit <= 0)
            return ctx.fail("expected a number of seconds");
    }
    // Wall-clock time: downloads take real time however long a frame is.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    // One frame runs before the first check, so work that begins in that frame is waited for too.
    ctx.stepFrames(1);
    while (busy()) {
        if (std::chrono::steady_clock::now() >= until)
            return ctx.fail("content still downloading or loading after " + std::to_string(limit) + " s");
        ctx.stepFrames(1);
    }
    return true;
}

} // namespace

void registerContentCommands() {
    qs::addScenarioCommand("wait-content", {0, "wait-content [SECONDS]", waitContent, true});
}
