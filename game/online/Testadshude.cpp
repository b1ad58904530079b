/*
 * Fetches the probe's answer once and turns it into the stored "ads" value. `start` sends the
 * request, `WaitForRequest` fills the members when it ends, and `update` derives the value from
 * them every frame, so the two share state but never call each other.
 */
#include "online/Testadshude.h"

#include "core/Log.h"
#include "net/HttpClient.h"
#include "online/ProbeAnswer.h"
#include "platform/Settings.h"
#include "platform/SettingsStore.h"

namespace {

// The body is written to the log as the game got it, up to a length a log line can carry.
std::string shortened(const std::string& text) {
    constexpr std::size_t kMax = 4096;
    if (text.size() <= kMax) return text;
    // A body of 5000 bytes gives its first 4096 followed by "... (5000 bytes)".
    return text.substr(0, kMax) + "... (" + std::to_string(text.size()) + " bytes)";
}

} // namespace

void Testadshude::start() {
    std::string address = path.empty() ? qs::Settings::global().getString("probe-url") : path;
    qs::net::RequestOptions options;
    options.owner = this;
    startCoroutine(WaitForRequest(qs::net::get(std::move(address), options)));
}

qs::Coroutine Testadshude::WaitForRequest(std::shared_ptr<qs::net::Request> request) {
    co_await request;
    // Stored before the failure check, so the text of a failed response can be read too.
    jsonstring = request->text();
    if (request->failed()) {
        internalservererror = true;
        qs::log::error("WWW Error: " + request->error());
        co_return;
    }
    internalservererror = false;
    qs::log::info("WWW Ok!: " + shortened(jsonstring));
    online::ProbeAnswer answer = online::readProbeAnswer(jsonstring);
    if (!answer.ok) {
        qs::log::error("Testadshude: the probe's answer is not JSON: " + answer.error);
    } else if (!answer.warning.empty()) {
        qs::log::warning("Testadshude: " + answer.warning);
    }
    jsonplayer = std::move(answer.items);
    // Set even when the body was not JSON; the record list is then empty, which `update` treats as
    // no wish to hide.
    answered_ = true;
}

void Testadshude::update() {
    // Hiding needs a successful answer whose first record asks for it; while waiting, after a
    // failure or with no records, 1 is written.
    bool hide = !internalservererror && answered_ && !jsonplayer.empty() && jsonplayer.front().IsHide;
    qs::SettingsStore::global().setInt(kAdsKey, hide ? 0 : 1);
}

void Testadshude::describe(qs::TypeBuilder<Testadshude>& t) {
    t.field("path", &Testadshude::path)
        .field("jsonstring", &Testadshude::jsonstring)
        .field("jsonplayer", &Testadshude::jsonplayer)
        .field("internalservererror", &Testadshude::internalservererror);
}
